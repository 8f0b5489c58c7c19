#pragma once
// Asks the user for a folder.
#include <optional>
#include <string>

namespace periscans {

class FolderPrompt {
 public:
  virtual ~FolderPrompt() = default;
  // Shows a folder chooser with `title` (UTF-8). The chosen folder's path, or nullopt when the user
  // cancelled. GUI thread only.
  virtual std::optional<std::string> ChooseFolder(const std::string& title) = 0;
};

}  // namespace periscans
