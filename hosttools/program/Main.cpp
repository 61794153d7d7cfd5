// One program for every stand-in disk tool; it acts as the name it was started by.
#include <cstdio>
#include <string>
#include <vector>

#include "hosttools/Tools.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  hosttools::ToolResult result = hosttools::RunTool(argc > 0 ? argv[0] : "lq-hosttools", arguments);
  std::fwrite(result.out.data(), 1, result.out.size(), stdout);
  std::fwrite(result.err.data(), 1, result.err.size(), stderr);
  return result.status;
}
