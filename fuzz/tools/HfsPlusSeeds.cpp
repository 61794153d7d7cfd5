// Writes HFS+ volumes into the folder given, as the map tool's starting
// corpus, made by the tests' own image maker: the first 16 KiB of each (the
// fuzz target puts zeros after the input), every volume small enough to lie
// inside the target's device.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/tools_voidchart/HfsPlusImage.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_voidchart_seeds <folder>\n");
    return 2;
  }
  using hfstest::Layout;
  Layout plain;  // 4 KiB blocks, the allocation file in one block
  plain.totalBlocks = 1003;
  plain.bitmapExtents = {{1, 1}};
  plain.allocated = {{0, 2}, {10, 10}, {21, 1}, {500, 498}};

  Layout hfsx = plain;
  hfsx.signature = 0x4858;
  hfsx.version = 5;

  Layout wrapped = plain;  // inside an HFS wrapper
  wrapped.wrapperOffset = 16 * 512;

  Layout small;  // 512-byte blocks, the allocation file in two extents
  small.blockSize = 512;
  small.totalBlocks = 8000;
  small.bitmapExtents = {{5, 1}, {20, 1}};
  small.allocated = {{0, 6}, {20, 1}, {4000, 3999}};

  Layout fragmented;  // ten extents: two of them in the extents overflow file
  fragmented.blockSize = 512;
  fragmented.totalBlocks = 8000;
  for (uint32_t i = 0; i < 10; ++i) fragmented.bitmapExtents.push_back({4 + i, 1});
  fragmented.extentsFile = {14, 2};
  fragmented.allocated = {{0, 16}, {7990, 10}};

  const struct {
    const char* name;
    const Layout& layout;
  } volumes[] = {{"hfsplus", plain},
                 {"hfsx", hfsx},
                 {"hfs-wrapper", wrapped},
                 {"small-blocks", small},
                 {"overflow-extents", fragmented}};
  for (const auto& volume : volumes)
    std::ofstream(std::string(argv[1]) + "/" + volume.name, std::ios::binary)
        << hfstest::Build(volume.layout).substr(0, 16384);
  return 0;
}
