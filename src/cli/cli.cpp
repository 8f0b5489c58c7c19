#include "cli/cli.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <new>

#include "cli/commands.h"

namespace periscans {

const char* const kCliUsage =
    "usage: periscans-cli catalogue [--unpack-chm] DIR\n"
    "       periscans-cli search [--text [--context] [--no-index]] [--whole-word] [--match-case] DIR PHRASE\n"
    "       periscans-cli index DIR\n"
    "       periscans-cli open-target DIR ISSUE LINK\n"
    "       periscans-cli favourites [--html] [FILE]\n"
    "       periscans-cli detect DIR\n"
    "       periscans-cli --help\n"
    "search --text --context also prints, for each found article, the text around the first places\n"
    "of the phrase in it, up to three (\"hits\": slot, snippets of before, match, after).\n"
    "index DIR builds or updates the text index of DIR (progress on stderr), kept in\n"
    "${XDG_CACHE_HOME:-~/.cache}/Periscans/text-index-*.bin; search --text reads only the files it\n"
    "cannot rule out (same answers), --no-index reads them all. Deleting the files is always safe.\n";

namespace {

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << kCliUsage;
    return 2;
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  const std::string& command = args[0];
  if (command == "--help" || command == "-h") {
    out << kCliUsage;
    return 0;
  }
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
  if (command == "index") {
    return CmdIndex(rest, out, err);
  }
  if (command == "detect") {
    return CmdDetect(rest, out, err);
  }
  err << kCliUsage;
  return 2;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    return RunCommand(args, out, err);
  } catch (const std::bad_alloc&) {
    // Whatever JSON was printed is cut short: the exit status and this line say so. The line
    // ends what was printed, so that the next output does not run on from it.
    out << std::endl;
    err << "periscans-cli: out of memory\n";
    return 1;
  }
}

int RunCli(int argc, char** argv) {
  // Under a file size limit (`ulimit -f`) a write past it fails with EFBIG instead of the signal
  // ending the process halfway, so that the writer removes its temporary file and says why.
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  return RunCli(args, std::cout, std::cerr);
}

}  // namespace periscans
