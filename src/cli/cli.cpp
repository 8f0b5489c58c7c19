#include "cli/cli.h"

#include <iostream>

#include "cli/commands.h"

namespace periscans {

const char* const kCliUsage =
    "usage: periscans-cli catalogue [--unpack-chm] DIR\n"
    "       periscans-cli search [--text] [--whole-word] [--match-case] DIR PHRASE\n"
    "       periscans-cli open-target DIR ISSUE LINK\n"
    "       periscans-cli favourites [--html] [FILE]\n"
    "       periscans-cli detect DIR\n";

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << kCliUsage;
    return 2;
  }
  if (args[0] == "--help" || args[0] == "-h") {
    out << kCliUsage;
    return 0;
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  const std::string& command = args[0];
  if (command == "catalogue") {
    return CmdCatalogue(rest, out, err);
  }
  if (command == "search") {
    return CmdSearch(rest, out, err);
  }
  if (command == "open-target") {
    return CmdOpenTarget(rest, out, err);
  }
  if (command == "favourites") {
    return CmdFavourites(rest, out, err);
  }
  if (command == "detect") {
    return CmdDetect(rest, out, err);
  }
  err << kCliUsage;
  return 2;
}

int RunCli(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return RunCli(args, std::cout, std::cerr);
}

}  // namespace periscans
