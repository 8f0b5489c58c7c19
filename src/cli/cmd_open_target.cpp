/*
 * Prints the target that a link in one issue's contents leads to. The issue number is checked in
 * two steps: its form before the catalogue is loaded, its upper bound once the issue count is
 * known.
 */
#include <charconv>
#include <optional>
#include <ostream>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "core/open_article.h"
#include "platform/codepage.h"

namespace periscans {

// periscans-cli open-target DIR ISSUE LINK
int CmdOpenTarget(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 3) {
    err << kCliUsage;
    return 2;
  }
  int issue = -1;
  const std::string& number = args[1];
  // Parsing stops at the first character that is not a digit, so "12a" gives 12 with end short of
  // the text's end and is refused; "-1" parses whole and fails the sign test.
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), issue);
  if (number.empty() || ec != std::errc() || end != number.data() + number.size() || issue < 0) {
    err << "periscans-cli: ISSUE must be a number from 0\n" << kCliUsage;
    return 2;
  }

  CliCatalogue loaded;
  if (const int rc = LoadCliCatalogue(args[0], false, err, &loaded); rc != 0) {
    return rc;
  }
  Catalogue& cat = loaded.catalogue;
  if (issue >= cat.issueCount) {
    err << "periscans-cli: ISSUE " << issue << " is out of range (" << cat.issueCount << " issues)\n"
        << kCliUsage;
    return 2;
  }
  // Links in the contents files are Windows-1251, like the one typed here once converted.
  const std::optional<std::string> target = ArticleTarget(cat, issue, Utf8ToCp1251(args[2]), true);
  // A link without a target is printed as an empty one, still with status 0.
  out << CliTarget(target.value_or(std::string())) << "\n";
  return 0;
}

}  // namespace periscans
