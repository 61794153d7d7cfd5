// Writes a starting corpus for the split scan into the folder given: images
// of several sample files packed on block boundaries with a little noise
// between some, so a second half can begin inside a file, between two or
// inside a file that holds another's start. The split target takes the
// place of the second half and the block size from the input's last bytes.

#include <cstdio>
#include <string>

#include "tools/delvescan/samples/Samples.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_delvescan_split_seeds <folder>\n");
    return 2;
  }
  const auto kinds = delvescan::samples::Kinds();
  constexpr size_t kPerImage = 6;
  for (size_t first = 0; first < kinds.size(); first += kPerImage) {
    delvescan::samples::ImageBuilder image(std::string(argv[1]) + "/packed-" + std::to_string(first / kPerImage),
                                           first + 1);
    for (size_t k = first; k < kinds.size() && k < first + kPerImage; ++k) {
      image.align(512);
      image.plant(kinds[k], 1500 + image.rng()() % 4000);
      if (image.rng()() % 3 == 0) image.noise(image.rng()() % 1500);
    }
    image.noise(600);
  }
  return 0;
}
