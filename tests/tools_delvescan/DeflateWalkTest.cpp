#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "tests/tools_delvescan/RawDeflate.h"
#include "tools/delvescan/formats/DeflateWalk.h"
#include "tools/delvescan/samples/Samples.h"

namespace delvescan {
namespace {

// Text that compresses the way prose does: matches near and far, and literals.
std::string Text(size_t n, samples::Rng& rng) {
  static const char* kWords[] = {"tide", "quay", "rope", "harbour", "salt", "north", "keel", "gull"};
  std::string out;
  while (out.size() < n) out += std::string(kWords[rng() % 8]) + (rng() % 9 ? " " : ".\n");
  return out;
}

// The walk over `bytes` handed out in pieces of `piece` bytes; counts the pieces asked for.
std::optional<DeflateEnd> WalkInPieces(const std::string& bytes, size_t piece, size_t* asked = nullptr) {
  size_t at = 0, calls = 0;
  auto end = WalkDeflate([&](const uint8_t*& p) -> size_t {
    ++calls;
    const size_t n = std::min(piece, bytes.size() - at);
    p = reinterpret_cast<const uint8_t*>(bytes.data()) + at;
    at += n;
    return n;
  });
  if (asked) *asked = calls;
  return end;
}

// A dynamic block holding the literal "a" whose distance code is a single
// one-bit code: incomplete, which zlib takes and others refuse.
std::string IncompleteDistanceCode() {
  std::string out;
  unsigned bitsUsed = 0;
  auto put = [&](unsigned value, unsigned n) {  // first bit first
    for (unsigned i = 0; i < n; ++i, ++bitsUsed) {
      if (bitsUsed % 8 == 0) out.push_back('\0');
      out.back() = static_cast<char>(out.back() | ((value >> i) & 1) << (bitsUsed % 8));
    }
  };
  put(1, 1);   // last block
  put(2, 2);   // dynamic codes
  put(0, 5);   // 257 literal/length codes
  put(0, 5);   // 1 distance code
  put(14, 4);  // 18 code-length lengths, in their order: 18 is the third, 1 the eighteenth
  for (unsigned i = 0; i < 18; ++i) put(i == 2 || i == 17 ? 1 : 0, 3);
  // Code-length codes: symbol 1 is 0, symbol 18 is 1.
  put(1, 1), put(97 - 11, 7);   // 97 zero lengths
  put(0, 1);                    // 'a' has length 1
  put(1, 1), put(138 - 11, 7);  // 138 zero lengths
  put(1, 1), put(20 - 11, 7);   // 20 more, up to the end-of-block symbol
  put(0, 1);                    // end of block: length 1
  put(0, 1);                    // the one distance code: length 1
  put(0, 1);                    // 'a'
  put(1, 1);                    // end of block
  return out;
}

// Every way a writer codes a stream, handed over in pieces small and large,
// with other bytes after it: the end and the inflated size are exact.
TEST(DeflateWalk, FindsTheEndAndSizeOfEveryKindOfBlock) {
  samples::Rng rng(7);
  const std::string text = Text(300000, rng);
  const std::string mixed = text + samples::Noise(70000, rng) + text.substr(0, 40000);
  struct Case {
    const char* what;
    std::string plain;
    int level, strategy;
    size_t flushEvery;
  } cases[] = {
      {"dynamic codes", mixed, 6, Z_DEFAULT_STRATEGY, 0},
      {"fastest", mixed, 1, Z_DEFAULT_STRATEGY, 0},
      {"fixed codes", mixed, 9, Z_FIXED, 0},
      {"literals only", mixed, 6, Z_HUFFMAN_ONLY, 0},
      {"runs", std::string(200000, 'a') + text.substr(0, 5000), 6, Z_RLE, 0},
      {"stored blocks", mixed, 0, Z_DEFAULT_STRATEGY, 0},
      {"full flushes", mixed, 6, Z_DEFAULT_STRATEGY, 9999},
      {"empty", "", 6, Z_DEFAULT_STRATEGY, 0},
  };
  for (const auto& c : cases) {
    const std::string stream = testing::RawDeflate(c.plain, c.level, c.strategy, c.flushEvery);
    for (size_t piece : {size_t{1}, size_t{7}, size_t{13}, size_t{4096}, size_t{1} << 20}) {
      auto end = WalkInPieces(stream + samples::Noise(100, rng), piece);
      ASSERT_TRUE(end) << c.what << " in pieces of " << piece;
      EXPECT_EQ(end->consumed, stream.size()) << c.what << " in pieces of " << piece;
      EXPECT_EQ(end->produced, c.plain.size()) << c.what << " in pieces of " << piece;
    }
  }
}

// A stream that ends where a piece ends never asks for the next one: the
// caller's pieces past the end (and their checks) play no part.
TEST(DeflateWalk, AsksForNoPiecePastTheEnd) {
  samples::Rng rng(3);
  const std::string stream = testing::RawDeflate(Text(100000, rng), 6, Z_DEFAULT_STRATEGY);
  size_t asked = 0;
  ASSERT_TRUE(WalkInPieces(stream + std::string(5000, '\0'), stream.size(), &asked));
  EXPECT_EQ(asked, 1u);
}

// Where the walk cannot be sure it gives no answer: the stream is cut off,
// damaged, reaches back before its start, or uses a code that is not
// complete (inflaters differ on those; the caller inflates to decide).
TEST(DeflateWalk, GivesNoAnswerWhereItCannotBeSure) {
  samples::Rng rng(5);
  const std::string stream = testing::RawDeflate(Text(50000, rng), 6, Z_DEFAULT_STRATEGY);
  EXPECT_FALSE(WalkInPieces(stream.substr(0, stream.size() / 2), 4096)) << "cut off";
  std::string badType = stream;
  badType[0] = static_cast<char>(badType[0] | 0x06);  // block type 3
  EXPECT_FALSE(WalkInPieces(badType, 4096)) << "reserved block type";
  // A fixed-code block whose first symbol is a match of distance 1: nothing before it to copy.
  // Bits (first first): final 1, type 01, length 257 = 0000001, distance 0 = 00000.
  const std::string farBack("\x03\x02\x00", 3);
  EXPECT_FALSE(WalkInPieces(farBack, 4096)) << "distance before the start";
  // zlib inflates it; the walk leaves it to the inflater.
  const std::string incomplete = IncompleteDistanceCode();
  std::string plain(16, '\0');
  z_stream zs{};
  inflateInit2(&zs, -15);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(incomplete.data()));
  zs.avail_in = static_cast<uInt>(incomplete.size());
  zs.next_out = reinterpret_cast<Bytef*>(plain.data());
  zs.avail_out = static_cast<uInt>(plain.size());
  EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(plain.substr(0, zs.total_out), "a");
  inflateEnd(&zs);
  EXPECT_FALSE(WalkInPieces(incomplete, 4096)) << "incomplete code";
}

}  // namespace
}  // namespace delvescan
