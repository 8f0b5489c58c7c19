#include "cli/cli.h"

#include <iostream>

namespace periscans {
namespace {

constexpr const char* kUsage =
    "usage: periscans-cli catalogue [--unpack-chm] DIR\n"
    "       periscans-cli search [--text] [--whole-word] [--match-case] DIR PHRASE\n"
    "       periscans-cli open-target DIR ISSUE LINK\n"
    "       periscans-cli favourites [FILE]\n";

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& /*out*/, std::ostream& err) {
  (void)args;
  err << kUsage;
  return 2;
}

int RunCli(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return RunCli(args, std::cout, std::cerr);
}

}  // namespace periscans
