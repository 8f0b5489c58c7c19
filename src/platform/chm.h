#pragma once
// Unpacks compiled HTML Help files (.chm).
#include <memory>
#include <string>

#include "platform/status.h"

namespace periscans {

class ChmUnpacker {
 public:
  virtual ~ChmUnpacker() = default;
  // Writes every file entry of `chm_path` below the existing folder `dest_dir` (both paths in
  // Windows-1251, resolved as platform/fs.h does); the entries' names are taken as the file
  // system's own names (a .chm keeps them in UTF-8) and written as they are. Entries whose path
  // would leave `dest_dir` ("/../x", "/a/../../x", absolute tricks) are skipped, as are the
  // archive's internal entries ("#...", "$...", names holding "::"). Corrupt when the file cannot
  // be opened as a .chm, IOError when writing fails. Does not remove `dest_dir` on failure.
  virtual Status Unpack(const std::string& chm_path, const std::string& dest_dir) = 0;
};

// The chmlib-based implementation.
std::unique_ptr<ChmUnpacker> NewChmLibUnpacker();

}  // namespace periscans
