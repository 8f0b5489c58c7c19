#pragma once
// Asks the user for a folder.
#include <optional>
#include <string>

namespace periscans {

class FolderPrompt {
 public:
  virtual ~FolderPrompt() = default;
  // Shows a folder chooser with `title` (UTF-8). The chosen folder's path in Windows-1251, like
  // every path inside the program, or nullopt when the user cancelled. A folder whose path cannot
  // be written in Windows-1251 is refused: the user is told so and chooses again. GUI thread only.
  virtual std::optional<std::string> ChooseFolder(const std::string& title) = 0;
};

}  // namespace periscans
