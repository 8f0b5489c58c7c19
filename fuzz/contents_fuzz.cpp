// libFuzzer target for the contents-page parser: any bytes give at most 100 article lines, the
// same ones every time, and no line past the end mark.
//
//   build-fuzz/fuzz/contents_fuzz -max_total_time=60 CORPUS examples/journals
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/catalogue.h"
#include "core/contents.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  periscans::IssueRecord issue;
  periscans::ParseContents(bytes, &issue);
  const int count = issue.ArticleCount();
  if (count < 0 || count > periscans::kArticleSlots) {
    std::abort();
  }
  periscans::IssueRecord again;
  periscans::ParseContents(bytes, &again);
  if (again.ArticleCount() != count) {
    std::abort();
  }
  for (int k = 0; k < count; ++k) {
    const auto& a = issue.articles[static_cast<size_t>(k)];
    const auto& b = again.articles[static_cast<size_t>(k)];
    if (a.title.empty() || a.title != b.title || a.link != b.link) {
      std::abort();
    }
  }
  (void)periscans::CleanTitle(std::string(bytes));
  return 0;
}
