/*
 * Deletes the registry keys and then the program files, recording how far each part got.
 */
#include "uninstaller/uninstall.h"

#include "platform/file_removal.h"

namespace periscans {

UninstallResult Uninstall(RegistryStore& registry, const std::string& dir) {
  UninstallResult result;
  for (const char* key : kUninstallKeys) {
    if (!registry.DeleteKey(key).ok()) {
      // Leaves only the key loop; the files are still tried.
      break;
    }
    ++result.keysDeleted;
  }
  for (size_t i = 0; i < kProgramFiles.size(); ++i) {
    result.files[i] = RemoveFileInDirectory(dir, kProgramFiles[i]);
  }
  return result;
}

}  // namespace periscans
