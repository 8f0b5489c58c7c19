#pragma once
// What UnInstallPS removes, and the removal itself: the registry keys Periscans writes and its two
// executables. No window; no report of any failure. Single-threaded.
#include <array>
#include <string>

#include "platform/registry.h"
#include "platform/status.h"

namespace periscans {

// The program's keys below HKEY_CURRENT_USER, deepest first.
inline constexpr std::array<const char*, 3> kUninstallKeys = {
    "Software\\Periscans\\Foliant\\Settings",
    "Software\\Periscans\\Foliant",
    "Software\\Periscans",
};
// The executables, as names in the directory the uninstaller runs in.
inline constexpr std::array<const char*, 2> kProgramFiles = {"Periscans", "UnInstallPS"};

struct UninstallResult {
  int keysDeleted = 0;                             // how many of kUninstallKeys went, deepest first
  std::array<Status, kProgramFiles.size()> files;  // what became of each executable
};

// Deletes kUninstallKeys in order, each only when the one before it went: a key that is missing
// or still has subkeys (the program's profile key lies beneath "Software\Periscans") stops the
// keys above it. Each deletion is one transaction of `registry`. Then removes each of
// kProgramFiles from `dir` (a regular file or a symbolic link, never a directory and never what
// a link points to), each attempted whatever happened before. Deletes nothing else.
UninstallResult Uninstall(RegistryStore& registry, const std::string& dir);

}  // namespace periscans
