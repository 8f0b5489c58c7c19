#pragma once
// The ways SortFolderNames (core/scan.h) can reach its order, for tests that hold them against each
// other (every way gives the same order), and the order itself as places.
#include <cstdint>
#include <string>
#include <vector>

namespace periscans {

enum class FolderSortMethod {
  kAuto,   // the plain exchanges for few names, otherwise the tree (see kTree)
  kTree,   // round by round in a balanced tree, going on with the plain exchanges when the name
           // order makes that too costly
  kPlain,  // the exchanges one by one
};

void SortFolderNames(std::vector<std::string>& names, FolderSortMethod method);

// The order SortFolderNames gives `names`, as their places: the name at place k of the result is
// names[order[k]]. Reads `names` only, so that other threads may read them meanwhile.
std::vector<uint32_t> FolderSortOrder(const std::vector<std::string>& names,
                                      FolderSortMethod method = FolderSortMethod::kAuto);

}  // namespace periscans
