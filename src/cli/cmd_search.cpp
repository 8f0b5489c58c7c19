#include <atomic>
#include <future>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/json_stream.h"
#include "core/search.h"
#include "core/text_index.h"
#include "platform/codepage.h"

namespace periscans {

namespace {

// One issue of "issues": "index", "displayName", "found" and, when `text` is given, "hits": for
// each found article (slot), in the order of "found", the text around its first places of the
// phrase, `text` holding the found articles' snippets in that order.
void WriteIssue(JsonStream& json, const IssueRecord& issue, int index,
                const std::vector<std::vector<Snippet>>* text) {
  json.BeginObject();
  json.Key("index");
  json.Number(index);
  json.Key("displayName");
  json.StringCp1251(issue.displayName);
  json.Key("found");
  json.BeginArray();
  for (int j = 0; j < kArticleSlots; ++j) {
    if (issue.articles.State(static_cast<size_t>(j)) == Found) {
      json.Number(j);
    }
  }
  json.EndArray();
  if (text != nullptr) {
    json.Key("hits");
    json.BeginArray();
    size_t next = 0;
    for (int j = 0; j < kArticleSlots; ++j) {
      if (issue.articles.State(static_cast<size_t>(j)) != Found) {
        continue;
      }
      json.BeginObject();
      json.Key("slot");
      json.Number(j);
      json.Key("snippets");
      json.BeginArray();
      if (next < text->size()) {
        for (const Snippet& s : (*text)[next]) {
          json.BeginObject();
          json.Key("before");
          json.StringCp1251(s.Before());
          json.Key("match");
          json.StringCp1251(s.Match());
          json.Key("after");
          json.StringCp1251(s.After());
          json.EndObject();
        }
      }
      ++next;
      json.EndArray();
      json.EndObject();
    }
    json.EndArray();
  }
  json.EndObject();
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
  // It is loaded beside the reading of the first issues' contents pages and waited for only when
  // the first issues are searched: a phrase found nearly everywhere then costs what it costs
  // without the index.
  std::shared_ptr<const TextIndex> index;
  std::string reason;  // before the future, which may still write it as it is destroyed
  std::future<std::shared_ptr<const TextIndex>> loading;
  if (inText && !noIndex && query.phrase.size() >= kIndexedPhraseMin) {
    loading = std::async(std::launch::async, [file = CliTextIndexFile(positional[0]), &reason] {
      return LoadTextIndex(file.path, file.realDir, &reason);
    });
  }
  auto loadedIndex = [&]() -> const TextIndex* {
    if (loading.valid()) {
      index = loading.get();
      if (index == nullptr && reason != kNoTextIndexYet) {
        err << "periscans-cli: text index not used: " << reason << "\n";
      }
    }
    return index.get();
  };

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
        if (!problems.outOfDescriptors) {
          FullTextCallbacks callbacks;
          std::vector<std::vector<Snippet>> text;  // the found text of the issue being reported
          if (context) {
            // Each issue is printed as soon as the search reports it, with the found text the
            // search has just taken from its articles (in slot order), which then goes: the
            // found text of a whole collection is never held at once.
            callbacks.foundText = [&text](int, int, std::vector<Snippet>&& snippets) {
              text.push_back(std::move(snippets));
            };
            callbacks.issueDone = [&](int i, bool hasHits) {
              if (hasHits) {
                WriteIssue(json, part.issues[static_cast<size_t>(i)], first + i, &text);
              }
              text.clear();
            };
          }
          hits = FullTextSearch(part, query, never, callbacks, 0, &problems, loadedIndex());
          if (context) {
            return;
          }
        }
      } else {
        hits = SearchTitles(part, query);
      }
      for (const int i : hits) {
        WriteIssue(json, part.issues[static_cast<size_t>(i)], first + i, nullptr);
      }
    });
  }
  json.EndArray();
  json.EndObject();
  json.EndLine();
  if (problems.outOfDescriptors) {
    err << "periscans-cli: out of file descriptors (ulimit -n): the text search ended early\n";
    return 1;
  }
  if (index != nullptr && problems.notIndexed > 0) {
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
