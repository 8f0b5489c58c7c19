#pragma once
// Asks the user for a folder.
#include <optional>
#include <string>

namespace periscans {

class FolderPrompt {
 public:
  virtual ~FolderPrompt() = default;
  // Shows a folder chooser with `title` (UTF-8), opened at `startFolder` (a path as the program
  // keeps it, in Windows-1251; empty: the user's home folder). The chosen folder's path in
  // Windows-1251, like every path inside the program, or nullopt when the user cancelled. A folder
  // whose path cannot be written in Windows-1251 is refused: the user is told so and chooses again.
  // GUI thread only. Implementations repeat the default, so that a call through any type means the
  // same.
  virtual std::optional<std::string> ChooseFolder(const std::string& title,
                                                  const std::string& startFolder = {}) = 0;
};

}  // namespace periscans
