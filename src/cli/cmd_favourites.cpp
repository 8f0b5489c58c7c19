#include <ostream>

#include "cli/commands.h"

namespace periscans {

// Not implemented yet.
int CmdFavourites(const std::vector<std::string>& /*args*/, std::ostream& /*out*/, std::ostream& err) {
  err << kCliUsage;
  return 2;
}

}  // namespace periscans
