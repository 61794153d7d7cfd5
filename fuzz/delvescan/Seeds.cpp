// Writes one small file of every sample kind into the folder given, as the
// fuzzer's starting corpus.

#include <cstdio>
#include <fstream>
#include <string>

#include "tools/delvescan/samples/Samples.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_delvescan_seeds <folder>\n");
    return 2;
  }
  delvescan::samples::Rng rng(1);
  for (const auto& kind : delvescan::samples::Kinds()) {
    std::string name = kind;
    for (auto& c : name)
      if (c == '/') c = '-';
    std::ofstream(std::string(argv[1]) + "/" + name, std::ios::binary) << delvescan::samples::Make(kind, 2000, rng);
  }
  return 0;
}
