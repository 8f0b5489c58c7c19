#pragma once
// The ways SortFolderNames (core/scan.h) can reach its order, for tests that hold them against each
// other; every way gives the same order.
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

}  // namespace periscans
