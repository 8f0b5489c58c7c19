// Title search over a large catalogue, the matcher alone, and the full-text scanner on one
// article's bytes (no file system).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/search.h"

namespace periscans {
namespace {

// Windows-1251 words: Russian (upper and lower case) and Latin.
const std::vector<std::string>& Words() {
  // Built once, on the first call, and handed out by reference, so generating text copies no
  // table. Some entries carry brackets, commas, hyphens or colons, so words in the generated text
  // are bounded by more than spaces.
  static const std::vector<std::string> words = {"\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0",
                                                 "\xF1\xE5\xF2\xFC",
                                                 "\xE8\xE3\xF0\xFB",
                                                 "\xEE\xE1\xE7\xEE\xF0",
                                                 "\xE6\xE5\xEB\xE5\xE7\xEE",
                                                 "\xCD\xEE\xE2\xEE\xF1\xF2\xE8",
                                                 "\xE8",
                                                 "\xE2",
                                                 "\xED\xE0",
                                                 "\xE4\xEB\xFF",
                                                 "Windows",
                                                 "Linux",
                                                 "Internet",
                                                 "CD-ROM",
                                                 "modem",
                                                 "2000",
                                                 "\xCA\xE0\xEA",
                                                 "\xF1\xE4\xE5\xEB\xE0\xF2\xFC",
                                                 "\xF5\xE0\xEA\xE5\xF0",
                                                 "\xEF\xF0\xE0\xE2\xE8\xEB\xE0",
                                                 "(\xF7\xE0\xF1\xF2\xFC",
                                                 "1)",
                                                 "\xC3\xEB\xE0\xE2\xE0",
                                                 "\xE8\xED\xF2\xE5\xF0\xE2\xFC\xFE",
                                                 "\xEF\xEE\xF7\xF2\xE0,",
                                                 "e-mail",
                                                 "\xD1\xEE\xE2\xE5\xF2\xFB:"};
  return words;
}

// Draws one number from the caller's generator per word, so the text depends on the seed and on
// every draw made before. Words may repeat. They are joined by single spaces with none at either
// end, and a count of zero gives an empty string.
std::string Sentence(std::mt19937& rng, int words) {
  std::string s;
  for (int k = 0; k < words; ++k) {
    if (k > 0) {
      s += ' ';
    }
    s += Words()[rng() % Words().size()];
  }
  return s;
}

// The fixed seed gives the same catalogue in every run, which keeps timings comparable. issueCount
// is set by hand and has to agree with the size of issues.
Catalogue MakeCatalogue(int issues) {
  std::mt19937 rng(42);
  Catalogue cat;
  cat.issues.resize(issues);
  cat.issueCount = issues;
  // Every slot titled, no links: laid out as the slots keep their texts, in one assignment.
  std::string text;
  // Two offsets per slot: where its empty link ends, then where its title ends. If the first title
  // is "     Linux modem 2000", 21 bytes long, slot 0 gives 0 and 21, and slot 1 starts with 21
  // again.
  std::vector<uint32_t> ends;
  for (auto& issue : cat.issues) {
    // Offsets count from the start of this issue's own text, so both buffers must be emptied
    // together.
    text.clear();
    ends.clear();
    for (int k = 0; k < kArticleSlots; ++k) {
      ends.push_back(static_cast<uint32_t>(text.size()));
      // rng() % 6 is 0 to 5, so a title has 3 to 8 words after its five leading spaces.
      text += "     " + Sentence(rng, 3 + static_cast<int>(rng() % 6));
      ends.push_back(static_cast<uint32_t>(text.size()));
    }
    issue.articles.AssignPacked(ends.data(), ends.size() / 2, text);
  }
  return cat;
}

void BM_TitleSearch(benchmark::State& state) {
  Catalogue cat = MakeCatalogue(1000);
  const bool matchCase = state.range(0) != 0;
  const bool wholeWord = state.range(1) != 0;
  // "хакер": in about one title in five.
  const std::string words = "\xF5\xE0\xEA\xE5\xF0";
  size_t hits = 0;
  for (auto _ : state) {
    // BeginSearch is inside the timed loop because the phrase it returns is the one the query
    // uses, so its cost counts as part of a search.
    const SearchQuery q{BeginSearch(cat, words, matchCase), matchCase, wholeWord};
    hits = SearchTitles(cat, q).size();
    benchmark::DoNotOptimize(hits);
  }
  state.counters["issues_with_hits"] = static_cast<double>(hits);
  // Items are titles; the 1000 must stay equal to the issue count passed to MakeCatalogue above.
  state.SetItemsProcessed(state.iterations() * 1000 * kArticleSlots);
}
// The pairs are match case, then whole words: neither, whole words alone, match case alone.
BENCHMARK(BM_TitleSearch)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Unit(benchmark::kMillisecond);

void BM_MatchText(benchmark::State& state) {
  std::mt19937 rng(7);
  std::vector<std::string> titles;
  titles.reserve(1000);
  for (int k = 0; k < 1000; ++k) {
    titles.push_back("     " + Sentence(rng, 6));
  }
  IssueRecord issue;
  const std::string phrase = "\xF1\xE4\xE5\xEB\xE0\xF2\xFC";  // "сделать"
  std::string text;
  size_t k = 0;
  for (auto _ : state) {
    // Cycles through the prepared titles, so the time is an average over many texts. The copy into
    // the reused string is timed too.
    text.assign(titles[k++ % titles.size()]);
    benchmark::DoNotOptimize(MatchText(text, phrase, issue, false, true, 0));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatchText);

// One article of about 20 KB of HTML.
std::string MakeArticle(std::mt19937& rng) {
  std::string html =
      "<html><head><title>" + Sentence(rng, 4) + "</title></head>\r\n<body bgcolor=\"#FFFFFF\">\r\n";
  // The size is tested before each whole paragraph is added, so the page ends somewhat above 20000
  // bytes.
  while (html.size() < 20000) {
    html += "<p class=\"text\">" + Sentence(rng, 8) + " <b>" + Sentence(rng, 2) + "</b>, " +
            Sentence(rng, 10) + " <a href=\"../art/a1.htm\">" + Sentence(rng, 2) + "</a>.</p>\r\n";
  }
  return html + "</body></html>\r\n";
}

void BM_ScanArticle(benchmark::State& state) {
  std::mt19937 rng(9);
  const std::string article = MakeArticle(rng);
  // The phrase occurs in neither Words() nor the markup, so no round finds a match, and counting
  // the whole article as processed bytes holds. Its first letter is frequent in the tags.
  const TextScanner scanner(SearchQuery{"absent phrase", false, state.range(0) != 0});
  TextScanner::Scratch scratch;
  for (auto _ : state) {
    benchmark::DoNotOptimize(scanner.BytesMatch(article, scratch));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(article.size()));
}
BENCHMARK(BM_ScanArticle)->Arg(0)->Arg(1);

// A phrase found nowhere whose first letter is rare in such pages: the places are looked for by
// that letter alone. Argument: whole words.
void BM_ScanArticleRareFirstByte(benchmark::State& state) {
  // Same seed and same draws as in BM_ScanArticle, so both scan the same article and differ only
  // in the phrase.
  std::mt19937 rng(9);
  const std::string article = MakeArticle(rng);
  const TextScanner scanner(SearchQuery{"zyxel omni", false, state.range(0) != 0});
  TextScanner::Scratch scratch;
  for (auto _ : state) {
    benchmark::DoNotOptimize(scanner.BytesMatch(article, scratch));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(article.size()));
}
BENCHMARK(BM_ScanArticleRareFirstByte)->Arg(0)->Arg(1);

}  // namespace
}  // namespace periscans

BENCHMARK_MAIN();
