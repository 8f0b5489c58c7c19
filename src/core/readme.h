#pragma once
// Finding the program's help text, "Readme.htm". Looks at the disk through platform/fs.h; any
// thread. Paths are Windows-1251, like every path inside the program.
#include <optional>
#include <string>

namespace periscans {

inline constexpr char kReadmeName[] = "Readme.htm";

// The "Readme.htm" to open: the one of `currentDir` (the process's current directory) when it is
// there; else the copy installed with the program, share/periscans/Readme.htm beside the folder
// that holds `programDir` (the program's bin folder); else `checkoutCopy` (a build's source tree,
// empty when the program does not run from a build). Only regular files count. nullopt when
// there is none.
std::optional<std::string> FindReadme(const std::string& currentDir, const std::string& programDir,
                                      const std::string& checkoutCopy);

// The message for the user (UTF-8) when FindReadme finds nothing; `currentDir` in Windows-1251.
std::string ReadmeMissingMessage(const std::string& currentDir);

}  // namespace periscans
