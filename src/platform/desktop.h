#pragma once
// Hands a location to the desktop: the user's browser, mail program or file viewer.
#include <optional>
#include <string>
#include <string_view>

namespace periscans {

class DesktopOpener {
 public:
  virtual ~DesktopOpener() = default;
  // `location` is Windows-1251 text, like every text inside the program: a URL (see
  // IsUrlLocation) or a file location (see SplitFileLocation), which reaches the desktop as a
  // file: URL of the file it resolves to (ResolvePath, platform/fs.h) with its fragment. Never
  // goes through a shell command line. Returns false when nothing could open it; callers may
  // ignore that.
  virtual bool Open(const std::string& location) = 0;
};

// True when `location` is handed over as a URL rather than as a path: it starts with a URL scheme
// of two or more characters (an ASCII letter, then letters, digits, "+", "-" or ".", then ":"),
// such as "http:", "file:", "mailto:" or "ftp:", in any case. A single letter before the ":" is a
// drive ("C:\x.htm"), not a scheme.
bool IsUrlLocation(std::string_view location);

// A location that is not a URL: a file, or a place in a file written as the file's path, "#" and
// the fragment ("/j/izone57/page.html#part").
struct FileLocation {
  std::string path;  // Windows-1251, as the file-system layer takes it
  std::optional<std::string> fragment;

  // The location's text: the path, then "#" and the fragment when there is one.
  std::string Text() const;
};

// Reads a location that is not a URL. The whole text is the path when it names an existing entry
// (a name may hold a "#"); otherwise the first "#" whose part before it names an existing file
// (not a directory) splits it into the path and the fragment. When neither holds, the whole text
// is the path and there is no fragment. Looks at the disk; never fails.
FileLocation SplitFileLocation(std::string_view location);

}  // namespace periscans
