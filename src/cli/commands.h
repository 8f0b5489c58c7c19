#pragma once
// One function per command of periscans-cli; `args` are the arguments after the command name.
// Each returns the exit status (0, 1, or 2 for a usage error after printing usage to `err`).
#include <iosfwd>
#include <string>
#include <vector>

namespace periscans {

int CmdCatalogue(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int CmdSearch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int CmdOpenTarget(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int CmdFavourites(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int CmdIndex(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int CmdDetect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Printed on every usage error.
extern const char* const kCliUsage;

}  // namespace periscans
