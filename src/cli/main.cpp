#include "cli/cli.h"
#include "platform/chm.h"

int main(int argc, char** argv) {
  // Started again by itself to unpack a .chm file out of harm's way.
  if (const auto code = periscans::RunChmChildIfAsked(argc, argv)) {
    return *code;
  }
  return periscans::RunCli(argc, argv);
}
