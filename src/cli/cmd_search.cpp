#include <atomic>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/json_stream.h"
#include "core/full_text_search.h"
#include "core/search.h"
#include "core/text_index.h"
#include "platform/codepage.h"

namespace periscans {

namespace {

// The beginning of an issue object of "issues", left open: "index" and "displayName".
void BeginIssue(JsonStream& json, std::string_view displayName, int index) {
  json.BeginObject();
  json.Key("index");
  json.Number(index);
  json.Key("displayName");
  json.StringCp1251(displayName);
}

// An issue object without found text: "index", "displayName" and "found" (the slots marked Found).
void WriteIssue(JsonStream& json, const IssueRecord& issue, int index) {
  BeginIssue(json, issue.displayName, index);
  json.Key("found");
  json.BeginArray();
  for (int j = 0; j < kArticleSlots; ++j) {
    if (issue.articles.State(static_cast<size_t>(j)) == Found) {
      json.Number(j);
    }
  }
  json.EndArray();
  json.EndObject();
}

// An issue object with its found text: "found" and, for each found article (slot) in that order,
// its entry of "hits" with the text around its first places of the phrase. `text` holds every
// found slot with its snippets, in slot order.
void WriteIssue(JsonStream& json, std::string_view displayName, int index, const IssueFoundText& text) {
  BeginIssue(json, displayName, index);
  json.Key("found");
  json.BeginArray();
  for (const auto& found : text) {
    json.Number(found.first);
  }
  json.EndArray();
  json.Key("hits");
  json.BeginArray();
  for (const auto& [slot, snippets] : text) {
    json.BeginObject();
    json.Key("slot");
    json.Number(slot);
    json.Key("snippets");
    json.BeginArray();
    for (const Snippet& s : snippets) {
      json.BeginObject();
      json.Key("before");
      json.StringCp1251(s.Before());
      json.Key("match");
      json.StringCp1251(s.Match());
      json.Key("after");
      json.StringCp1251(s.After());
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

// The printed size of an issue object with found text, about: most letters take two bytes in
// UTF-8, and every snippet some fifty of names and punctuation.
size_t PrintedSizeGuess(std::string_view displayName, const IssueFoundText& text) {
  size_t size = 64 + 2 * displayName.size();
  for (const auto& found : text) {
    size += 32;
    for (const Snippet& s : found.second) {
      size += 2 * s.text.size() + 48;
    }
  }
  return size;
}

}  // namespace

// periscans-cli search [--text [--context] [--no-index]] [--whole-word] [--match-case] DIR PHRASE
int CmdSearch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  bool inText = false;
  bool context = false;
  bool wholeWord = false;
  bool matchCase = false;
  bool noIndex = false;
  bool optionsEnded = false;
  std::vector<std::string> positional;
  for (const std::string& arg : args) {
    if (optionsEnded || arg.size() < 2 || !arg.starts_with("--")) {
      positional.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;  // a phrase that itself begins with "--" follows
    } else if (arg == "--text") {
      inText = true;
    } else if (arg == "--context") {
      context = true;
    } else if (arg == "--whole-word") {
      wholeWord = true;
    } else if (arg == "--match-case") {
      matchCase = true;
    } else if (arg == "--no-index") {
      noIndex = true;
    } else {
      err << kCliUsage;
      return 2;
    }
  }
  if (positional.size() != 2 || ((context || noIndex) && !inText)) {
    err << kCliUsage;
    return 2;
  }

  // Windows-1251 would hold "?" in place of such a character, which finds every "?".
  if (const std::string refused = CharacterOutsideCp1251(positional[1]); !refused.empty()) {
    err << "periscans-cli: PHRASE holds \"" << refused << "\", a character Windows-1251 has no byte for\n";
    return 2;
  }

  CliCatalogue loaded;
  if (const int rc = LoadCliFolders(positional[0], false, err, &loaded); rc != 0) {
    return rc;
  }
  Catalogue& cat = loaded.catalogue;
  const SearchQuery query{BeginSearch(cat, Utf8ToCp1251(positional[1]), matchCase), matchCase, wholeWord};

  // The text index narrows the files read, never what is found; one that cannot be used is
  // ignored, with a line telling why unless there is none.
  // It is loaded beside the reading of the first issues' contents pages and not waited for (but
  // in a catalogue of one window, below): the search reads every file until it is there (a
  // phrase found nearly everywhere then costs what it costs without the index), and asks it for
  // the files after.
  PendingTextIndex index;
  std::string reason;  // before the thread, which may still write it as it ends
  std::jthread loading;
  if (inText && !noIndex && query.phrase.size() >= kIndexedPhraseMin) {
    const TextIndexFile file = CliTextIndexFile(positional[0]);
    auto load = [file, &reason, &index] { index.Set(LoadTextIndex(file.path, file.realDir, &reason)); };
    try {
      loading = std::jthread(load);
    } catch (const std::system_error&) {
      load();  // no thread to be had: loaded here, before the search
    }
  }

  // Printed as the issues are searched, a window at a time. Keys in the documented order: "phrase"
  // before "issues"; "index", "displayName", "found"
  // and, with --context, "hits".
  JsonStream json(out);
  json.BeginObject();
  json.Key("phrase");
  json.StringCp1251(query.phrase);
  json.Key("issues");
  json.BeginArray();
  FullTextProblems problems;
  if (!query.phrase.empty()) {
    ForEachIssueWindow(loaded, [&](Catalogue& part, int first) {
      std::vector<int> hits;
      if (inText) {
        const std::atomic<bool> never{false};
        // A catalogue searched in one window is small, and so is its index, which then loads in
        // about the time the contents pages take: it is waited for, so that every file it does
        // not hold as it is now is read and counted as such.
        if (first == 0 && part.issueCount >= cat.issueCount && loading.joinable()) {
          loading.join();
        }
        if (!problems.outOfDescriptors) {
          FullTextCallbacks callbacks;
          if (context) {
            // Each issue's object is printed by the thread that searched it, with the found text
            // just taken from its articles, and written here in its turn: the found text of a
            // whole collection is never held at once, and this thread only copies.
            callbacks.encodeFoundText = [&part, first](int i, const IssueFoundText& text) {
              const std::string& displayName = part.issues[static_cast<size_t>(i)].displayName;
              std::string printed;
              printed.reserve(PrintedSizeGuess(displayName, text));
              {
                JsonStream issue(printed);
                WriteIssue(issue, displayName, first + i, text);
              }
              return printed;
            };
            callbacks.encodedFoundText = [&json](int, std::string&& printed) { json.Raw(printed); };
          }
          hits = FullTextSearch(part, query, never, callbacks, 0, &problems, index);
          if (context) {
            return;
          }
        }
      } else {
        hits = SearchTitles(part, query);
      }
      for (const int i : hits) {
        WriteIssue(json, part.issues[static_cast<size_t>(i)], first + i);
      }
    });
  }
  json.EndArray();
  json.EndObject();
  json.EndLine();
  if (loading.joinable()) {
    loading.join();
  }
  if (index.Get() == nullptr && !reason.empty() && reason != kNoTextIndexYet) {
    err << "periscans-cli: text index not used: " << reason << "\n";
  }
  if (problems.outOfDescriptors) {
    err << "periscans-cli: out of file descriptors (ulimit -n): the text search ended early\n";
    return 1;
  }
  if (index.Get() != nullptr && problems.notIndexed > 0) {
    err << "periscans-cli: " << problems.notIndexed
        << " article file(s) not in the text index as they are now were read directly"
           " (periscans-cli index DIR brings it up to date)\n";
  }
  if (problems.unreadable > 0) {
    err << "periscans-cli: " << problems.unreadable
        << " article file(s) named in the contents pages could not be read\n";
  }
  return 0;
}

}  // namespace periscans
