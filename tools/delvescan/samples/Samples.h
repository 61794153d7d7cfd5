#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// Known files, built in code, for the scanner's tests and benchmark: each is a
// structurally valid file of one kind whose variable parts come from the
// random generator, so every run of a seed gives the same bytes.
namespace delvescan::samples {

using Rng = std::mt19937_64;

// The sample kinds: the scanner's kind id, with variants after a '/'
// ("jpeg/exif" is a JPEG with a thumbnail inside, "mp3/raw" has no tag).
std::vector<std::string> Kinds();

// The kind id a sample reports as (the part before '/').
std::string ReportedKind(std::string_view sample);

// A file of the sample kind whose size is about `size` bytes (at least the
// kind's smallest).
std::string Make(std::string_view sample, size_t size, Rng& rng);

std::string Noise(size_t n, Rng& rng);

// An image file built from noise and planted files.
struct Planted {
  std::string sample;
  uint64_t start = 0;
  uint64_t length = 0;
  bool aligned = false;
  bool truncated = false;  // cut short on purpose: it must not be reported whole
};

class ImageBuilder {
 public:
  ImageBuilder(std::string path, uint64_t seed);
  ~ImageBuilder();
  // Random bytes, or zeros.
  void noise(uint64_t n);
  void zeros(uint64_t n);
  // Pads with noise to the next multiple of `block` from the image start.
  void align(uint64_t block);
  Planted plant(std::string_view sample, size_t size, bool truncate = false);
  uint64_t position() const { return pos_; }
  Rng& rng() { return rng_; }
  void finish();

 private:
  void write(const std::string& bytes);
  std::string path_;
  FILE* out_ = nullptr;
  uint64_t pos_ = 0;
  Rng rng_;
};

}  // namespace delvescan::samples
