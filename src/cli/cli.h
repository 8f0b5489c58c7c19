#pragma once
// The headless front end: `periscans-cli catalogue|search|open-target|favourites ...`.
#include <iosfwd>
#include <string>
#include <vector>

namespace periscans {

// Runs one command. Output (one JSON object) goes to `out`, diagnostics to `err`.
// Exit status: 0 success, 1 when DIR cannot be listed or holds no issue folder, or when memory
// runs out (a line on `err`; the output printed so far is cut short), 2 usage error.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunCli(int argc, char** argv);

}  // namespace periscans
