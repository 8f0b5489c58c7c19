#include "cli/cli.h"

int main(int argc, char** argv) {
  return periscans::RunCli(argc, argv);
}
