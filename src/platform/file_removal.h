#pragma once
// Removing one named entry of a directory, and nothing else: no path is walked, no symbolic link
// is followed. For the uninstaller, which deletes the program's files in its current directory.
#include <string>
#include <string_view>

#include "platform/status.h"

namespace periscans {

// Removes the entry `name` of directory `dir` when it is a regular file or a symbolic link (the
// link itself goes; whatever it points to is left alone). `name` must be one path component, not
// "." or "..", else InvalidArgument and nothing happens. NotFound when `dir` has no such entry;
// InvalidArgument when the entry is a directory or any other kind of file, which stays; IOError
// when it cannot be removed.
Status RemoveFileInDirectory(const std::string& dir, std::string_view name);

}  // namespace periscans
