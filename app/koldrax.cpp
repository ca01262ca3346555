// The koldrax command: runs column input files through the engine stand-in and the model.
#include <string>
#include <vector>

#include "engine/host/command.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return kdx::host::main_command(args);
}
