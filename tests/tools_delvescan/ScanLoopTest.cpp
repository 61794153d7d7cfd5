#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/tools_delvescan/ScanSupport.h"
#include "tools/delvescan/io/ByteSource.h"

namespace delvescan::testing {
namespace {

// A source whose every block is a new buffer, and every buffer handed out
// before is overwritten: a scan that keeps looking at a block after a check
// has read elsewhere sees zeros, as it would see another block's bytes where
// a real source reuses its buffers.
class ReusingSource : public ByteSource {
 public:
  explicit ReusingSource(std::string bytes) : bytes_(std::move(bytes)) {}
  uint64_t size() const override { return bytes_.size(); }
  Block block(uint64_t off) override {
    for (auto& [buffer, length] : handed_) std::memset(buffer.get(), 0, length);
    const uint64_t start = off / kBlockBytes * kBlockBytes;
    if (start >= bytes_.size()) return Block{nullptr, start, 0};
    const size_t length = static_cast<size_t>(std::min<uint64_t>(kBlockBytes, bytes_.size() - start));
    handed_.emplace_back(std::make_unique<uint8_t[]>(length), length);
    std::memcpy(handed_.back().first.get(), bytes_.data() + start, length);
    return Block{handed_.back().first.get(), start, length};
  }

 private:
  std::string bytes_;
  std::vector<std::pair<std::unique_ptr<uint8_t[]>, size_t>> handed_;
};

std::string Octal(uint64_t value, size_t width) {
  std::string digits(width - 1, '0');
  for (size_t i = width - 1; i-- > 0; value >>= 3) digits[i] = static_cast<char>('0' + (value & 7));
  return digits + std::string(1, '\0');
}

// One member and the end-of-archive blocks, padded to a whole record.
std::string TarWhoseNameLooksLikeAPdf() {
  std::string header(512, '\0');
  header.replace(0, 12, "%PDF-1.4 a b");  // the name: a PDF's first bytes, and no PDF
  header.replace(100, 8, Octal(0644, 8));
  header.replace(108, 8, Octal(0, 8));
  header.replace(116, 8, Octal(0, 8));
  header.replace(124, 12, Octal(512, 12));
  header.replace(136, 12, Octal(1767225600, 12));
  header[156] = '0';
  header.replace(257, 8,
                 std::string("ustar\0"
                             "00",
                             8));
  header.replace(148, 8, std::string(8, ' '));
  unsigned sum = 0;
  for (unsigned char c : header) sum += c;
  header.replace(148, 8, Octal(sum, 7) + " ");
  std::string archive = header + std::string(512, 'x') + std::string(1024, '\0');
  return archive + std::string(10240 - archive.size(), '\0');
}

// A candidate that turns out to be nothing must not blind the scan to
// another pattern at the same place.
TEST(ScanLoop, AFailedCheckLeavesTheOtherPatternsAtTheSamePlaceTheirBytes) {
  const std::string tar = TarWhoseNameLooksLikeAPdf();
  const std::string image = std::string(4096, '\x11') + tar + std::string(4096, '\x22');
  MemorySource plain(image);
  ReusingSource reusing(image);
  const std::vector<Report> expected{{4096, tar.size(), "tar", "Tar Archive", false}};
  EXPECT_EQ(Scan(plain, /*byteByByte=*/false), expected);
  EXPECT_EQ(Scan(reusing, /*byteByByte=*/false), expected);
}

}  // namespace
}  // namespace delvescan::testing
