/*
 * Prints a report to stderr as "caption: text"; the icon is ignored.
 */
#include "platform/reports.h"

#include <cstdio>

namespace periscans {

void StderrReporter::Report(const std::string& text, const std::string& caption, ReportIcon /*icon*/) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

}  // namespace periscans
