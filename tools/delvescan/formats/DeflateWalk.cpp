#include "tools/delvescan/formats/DeflateWalk.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace delvescan {
namespace {

constexpr unsigned kMaxBits = 15;
constexpr unsigned kRootBits = 10;  // codes this long or shorter take one look-up

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                        33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                        1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t kLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// A canonical Huffman code: a table of the codes up to kRootBits long, indexed
// by the next bits of the stream, and the counts that decode a longer one.
struct HuffmanCode {
  // Symbol in the low 16 bits, code length above; 0 for a longer code.
  std::array<uint32_t, 1u << kRootBits> root{};
  std::array<uint16_t, kMaxBits + 1> count{};
  std::array<uint16_t, 288> symbol{};
  // What the next kRootBits bits begin with, ready for the walk: the bits
  // to drop with the extra bits that follow (low 8 bits), where those extra
  // bits begin (next 8), a value (next 14) and what it is (top 2, a Step).
  // One shift drops a code and its extra bits, so the walk's chain of
  // dependent steps is no longer than it must be. The walk counts literals,
  // it never needs their values, so a run of literals is one step.
  enum Step : uint32_t { kLongCode = 0, kLiterals = 1, kLength = 2, kEndOfBlock = 3 };
  std::array<uint32_t, 1u << kRootBits> steps{};

  // False unless the lengths make a complete code: every inflater takes one,
  // while an incomplete or over-full set is treated differently by each.
  bool build(const uint8_t* lengths, size_t n) {
    count.fill(0);
    for (size_t i = 0; i < n; ++i) ++count[lengths[i]];
    count[0] = 0;
    int left = 1;
    for (unsigned len = 1; len <= kMaxBits; ++len) {
      left = left * 2 - count[len];
      if (left < 0) return false;
    }
    if (left != 0) return false;
    std::array<uint16_t, kMaxBits + 2> first{};
    for (unsigned len = 1; len <= kMaxBits; ++len) first[len + 1] = static_cast<uint16_t>(first[len] + count[len]);
    for (size_t s = 0; s < n; ++s)
      if (lengths[s]) symbol[first[lengths[s]]++] = static_cast<uint16_t>(s);
    root.fill(0);
    uint32_t code = 0;
    size_t index = 0;
    for (unsigned len = 1; len <= kRootBits; ++len) {
      for (unsigned i = 0; i < count[len]; ++i, ++code) {
        // The stream sends a code's first bit first: the table is indexed by the reversed code.
        uint32_t reversed = 0;
        for (unsigned b = 0; b < len; ++b) reversed |= ((code >> b) & 1u) << (len - 1 - b);
        const uint32_t entry = symbol[index++] | len << 16;
        for (uint32_t k = reversed; k < root.size(); k += 1u << len) root[k] = entry;
      }
      code <<= 1;
    }
    return true;
  }

  static uint32_t StepOf(Step kind, unsigned bits, unsigned extra, unsigned value) {
    return kind << 30 | value << 16 | bits << 8 | (bits + extra);
  }

  // Steps of a literal/length code.
  void prepareLiteralSteps() {
    for (uint32_t i = 0; i < steps.size(); ++i) {
      unsigned used = 0, n = 0;
      for (;;) {
        const uint32_t entry = root[(i >> used) & (steps.size() - 1)];
        const unsigned len = entry >> 16;
        if (len == 0 || used + len > kRootBits || (entry & 0xFFFF) >= 256) break;
        used += len;
        ++n;
      }
      const uint32_t entry = root[i];
      const unsigned symbol = entry & 0xFFFF, len = entry >> 16;
      if (n > 0)
        steps[i] = StepOf(kLiterals, used, 0, n);
      else if (len == 0 || symbol > 285)
        steps[i] = kLongCode;  // also the two symbols no stream may use: left to the careful way
      else if (symbol == 256)
        steps[i] = StepOf(kEndOfBlock, len, 0, 0);
      else
        steps[i] = StepOf(kLength, len, kLengthExtra[symbol - 257], kLengthBase[symbol - 257]);
    }
  }

  // Steps of a distance code, laid out alike with its base in the top 16
  // bits; 0 for a long code or a symbol no stream may use.
  void prepareDistanceSteps() {
    for (uint32_t i = 0; i < steps.size(); ++i) {
      const uint32_t entry = root[i];
      const unsigned symbol = entry & 0xFFFF, len = entry >> 16;
      steps[i] = len == 0 || symbol >= 30 ? 0 : kDistanceBase[symbol] << 16 | len << 8 | (len + kDistanceExtra[symbol]);
    }
  }
};

struct FixedCodes {
  HuffmanCode literal, distance;
  FixedCodes() {
    uint8_t lengths[288];
    std::fill(lengths, lengths + 144, 8);
    std::fill(lengths + 144, lengths + 256, 9);
    std::fill(lengths + 256, lengths + 280, 7);
    std::fill(lengths + 280, lengths + 288, 8);
    literal.build(lengths, 288);
    literal.prepareLiteralSteps();
    std::fill(lengths, lengths + 32, 5);
    distance.build(lengths, 32);
    distance.prepareDistanceSteps();
  }
};

// Tops hold up from the eight bytes at p to 56 bits or more, in whole bytes
// and without a branch; how many bytes it took. Bits above `bits` in `hold`
// are either zero or the stream's next bits, so the OR sets the same values.
[[gnu::always_inline]] inline unsigned TopUpFromEight(const uint8_t* p, uint64_t& hold, unsigned& bits) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  hold |= v << bits;
  const unsigned take = (63 - bits) >> 3;
  bits += take * 8;
  return take;
}

// The stream's bits, first bit lowest.
class BitReader {
 public:
  explicit BitReader(const DeflateInput& more) : more_(more) {}

  uint64_t hold = 0;
  unsigned bits = 0;

  // As many bits as the piece in hand gives, never asking for another.
  void topUp() {
    if (end_ - next_ >= 8) {
      const unsigned take = TopUpFromEight(next_, hold, bits);
      next_ += take;
      loaded_ += take;
      return;
    }
    while (bits <= 56 && next_ < end_) {
      hold |= uint64_t{*next_++} << bits;
      bits += 8;
      ++loaded_;
    }
  }

  // At least n bits in hand (n <= 56); another piece only when they are needed.
  [[gnu::always_inline]] bool need(unsigned n) { return bits >= n || fill(n); }

  void drop(unsigned n) {
    hold >>= n;
    bits -= n;
  }

  // Steps over n whole bytes, starting on a byte boundary.
  bool skipBytes(uint64_t n) {
    while (n > 0 && bits >= 8) {
      drop(8);
      --n;
    }
    if (n == 0) return true;
    hold = 0;  // what it held were the bytes being stepped over
    while (n > 0) {
      if (next_ == end_ && !nextPiece()) return false;
      const uint64_t take = std::min<uint64_t>(n, static_cast<uint64_t>(end_ - next_));
      next_ += take;
      loaded_ += take;
      n -= take;
    }
    return true;
  }

  // Input bytes used so far: the whole bytes still in hand were not.
  uint64_t consumed() const { return loaded_ - bits / 8; }

  // The unread rest of the piece in hand, for a loop that keeps the reader
  // in registers and hands it back with advanceTo().
  const uint8_t* next() const { return next_; }
  const uint8_t* end() const { return end_; }
  void advanceTo(const uint8_t* next) {
    loaded_ += static_cast<uint64_t>(next - next_);
    next_ = next;
  }

 private:
  [[gnu::noinline]] bool fill(unsigned n) {
    topUp();
    while (bits < n) {
      if (next_ == end_ && !nextPiece()) return false;
      topUp();
    }
    return true;
  }

  bool nextPiece() {
    const uint8_t* piece = nullptr;
    const size_t n = more_(piece);
    if (n == 0) return false;
    next_ = piece;
    end_ = piece + n;
    return true;
  }

  const DeflateInput& more_;
  const uint8_t* next_ = nullptr;
  const uint8_t* end_ = nullptr;
  uint64_t loaded_ = 0;
};

// The next symbol of a code; -1 when the input ends first.
[[gnu::always_inline]] inline int Decode(BitReader& in, const HuffmanCode& code) {
  for (;;) {
    const uint32_t entry = code.root[in.hold & ((1u << kRootBits) - 1)];
    const unsigned len = entry >> 16;
    if (len == 0) break;
    if (len <= in.bits) {
      in.drop(len);
      return static_cast<int>(entry & 0xFFFF);
    }
    if (!in.need(len)) return -1;  // bits past the end may have looked like a shorter code
  }
  // A code longer than the table: one bit at a time, the canonical way.
  int codeValue = 0, first = 0, index = 0;
  for (unsigned len = 1; len <= kMaxBits; ++len) {
    if (!in.need(len)) return -1;
    codeValue |= static_cast<int>((in.hold >> (len - 1)) & 1);
    const int count = code.count[len];
    if (codeValue - count < first) {
      in.drop(len);
      return code.symbol[index + (codeValue - first)];
    }
    index += count;
    first = (first + count) << 1;
    codeValue <<= 1;
  }
  return -1;  // not reached with a complete code
}

// A distance code longer than the table, or one whose bits are not all in hand.
[[gnu::noinline]] bool ReadDistanceCarefully(BitReader& in, const HuffmanCode& distance, uint64_t& dist) {
  const int symbol = Decode(in, distance);
  if (symbol < 0 || symbol >= 30 || !in.need(kDistanceExtra[symbol])) return false;
  dist = kDistanceBase[symbol] + (in.hold & ((1u << kDistanceExtra[symbol]) - 1));
  in.drop(kDistanceExtra[symbol]);
  return true;
}

// The value of a step's extra bits, from the bits in hand before its code.
[[gnu::always_inline]] inline uint32_t ExtraBits(uint64_t hold, uint32_t step) {
  const unsigned code = (step >> 8) & 0xFF, extra = (step & 0xFF) - code;
  return static_cast<uint32_t>(hold >> code) & ((1u << extra) - 1);
}

// The distance after a length: one look-up where its bits are in hand.
[[gnu::always_inline]] inline bool ReadDistance(BitReader& in, const HuffmanCode& distance, uint64_t& dist) {
  const uint32_t step = distance.steps[in.hold & ((1u << kRootBits) - 1)];
  if (step == 0 || (step & 0xFF) > in.bits) return ReadDistanceCarefully(in, distance, dist);
  dist = (step >> 16) + ExtraBits(in.hold, step);
  in.drop(step & 0xFF);
  return true;
}

enum class Walked { kEndOfBlock, kInvalid, kCareful };

// Symbols while the piece in hand holds eight more bytes: the reader lives in
// registers (through the reference every step would wait for its own store),
// is topped up without a branch, and a symbol, its extra bits, a distance and
// its extra bits each take one look-up. kCareful hands the next symbol to the
// careful way: a code longer than the table, or the piece's last bytes.
Walked WalkInHand(BitReader& in, const HuffmanCode& literal, const HuffmanCode& distance, uint64_t& producedSoFar) {
  constexpr uint32_t kMask = (1u << kRootBits) - 1;
  uint64_t hold = in.hold, produced = producedSoFar;
  unsigned bits = in.bits;
  const uint8_t* next = in.next();
  const uint8_t* end = in.end();
  auto handBack = [&] {
    in.hold = hold;
    in.bits = bits;
    in.advanceTo(next);
    producedSoFar = produced;
  };
  auto drop = [&](unsigned n) {
    hold >>= n;
    bits -= n;
  };
  while (end - next >= 8) {
    next += TopUpFromEight(next, hold, bits);  // 56 bits or more: enough for a length and its distance
    const uint32_t step = literal.steps[hold & kMask];
    const uint32_t kind = step >> 30, value = (step >> 16) & 0x3FFF;
    if (kind == HuffmanCode::kLiterals) {
      drop(step & 0xFF);
      produced += value;
      continue;
    }
    if (kind == HuffmanCode::kEndOfBlock) {
      drop(step & 0xFF);
      handBack();
      return Walked::kEndOfBlock;
    }
    if (kind != HuffmanCode::kLength) break;
    const uint64_t length = value + ExtraBits(hold, step);
    drop(step & 0xFF);
    uint64_t dist;
    if (const uint32_t d = distance.steps[hold & kMask]; d != 0) {
      dist = (d >> 16) + ExtraBits(hold, d);
      drop(d & 0xFF);
    } else {
      handBack();
      if (!ReadDistanceCarefully(in, distance, dist)) return Walked::kInvalid;
      hold = in.hold;
      bits = in.bits;
      next = in.next();
      end = in.end();
    }
    if (dist > produced) {
      handBack();
      return Walked::kInvalid;
    }
    produced += length;
  }
  handBack();
  return Walked::kCareful;
}

// One block of codes up to its end-of-block symbol.
bool WalkCodes(BitReader& in, const HuffmanCode& literal, const HuffmanCode& distance, uint64_t& produced) {
  for (;;) {
    switch (WalkInHand(in, literal, distance, produced)) {
      case Walked::kEndOfBlock:
        return true;
      case Walked::kInvalid:
        return false;
      case Walked::kCareful:
        break;
    }
    // One symbol the careful way, asking for the next piece when its bits are needed.
    const int symbol = Decode(in, literal);
    if (symbol < 0) return false;
    if (symbol < 256) {
      ++produced;
      continue;
    }
    if (symbol == 256) return true;
    const int l = symbol - 257;
    if (l >= 29) return false;
    if (!in.need(kLengthExtra[l])) return false;
    const uint64_t length = kLengthBase[l] + (in.hold & ((1u << kLengthExtra[l]) - 1));
    in.drop(kLengthExtra[l]);
    uint64_t dist;
    if (!ReadDistance(in, distance, dist)) return false;
    if (dist > produced) return false;
    produced += length;
  }
}

bool WalkDynamicBlock(BitReader& in, uint64_t& produced) {
  if (!in.need(14)) return false;
  const unsigned nLiteral = (in.hold & 31) + 257, nDistance = ((in.hold >> 5) & 31) + 1,
                 nLengthCodes = ((in.hold >> 10) & 15) + 4;
  in.drop(14);
  if (nLiteral > 286 || nDistance > 30) return false;
  uint8_t lengths[320] = {};
  for (unsigned i = 0; i < nLengthCodes; ++i) {
    if (!in.need(3)) return false;
    lengths[kLengthOrder[i]] = static_cast<uint8_t>(in.hold & 7);
    in.drop(3);
  }
  HuffmanCode lengthCode;
  if (!lengthCode.build(lengths, 19)) return false;
  const unsigned total = nLiteral + nDistance;
  uint8_t all[320] = {};
  for (unsigned have = 0; have < total;) {
    const int symbol = Decode(in, lengthCode);
    if (symbol < 0) return false;
    if (symbol < 16) {
      all[have++] = static_cast<uint8_t>(symbol);
      continue;
    }
    uint8_t value = 0;
    unsigned repeat;
    if (symbol == 16) {
      if (have == 0 || !in.need(2)) return false;
      value = all[have - 1];
      repeat = 3 + (in.hold & 3);
      in.drop(2);
    } else if (symbol == 17) {
      if (!in.need(3)) return false;
      repeat = 3 + (in.hold & 7);
      in.drop(3);
    } else {
      if (!in.need(7)) return false;
      repeat = 11 + (in.hold & 127);
      in.drop(7);
    }
    if (have + repeat > total) return false;
    std::fill(all + have, all + have + repeat, value);
    have += repeat;
  }
  if (all[256] == 0) return false;  // no end-of-block code
  HuffmanCode literal, distance;
  if (!literal.build(all, nLiteral) || !distance.build(all + nLiteral, nDistance)) return false;
  literal.prepareLiteralSteps();
  distance.prepareDistanceSteps();
  return WalkCodes(in, literal, distance, produced);
}

}  // namespace

std::optional<DeflateEnd> WalkDeflate(const DeflateInput& more) {
  static const FixedCodes fixed;
  BitReader in(more);
  uint64_t produced = 0;
  for (bool last = false; !last;) {
    if (!in.need(3)) return std::nullopt;
    last = in.hold & 1;
    const unsigned type = (in.hold >> 1) & 3;
    in.drop(3);
    if (type == 0) {
      in.drop(in.bits & 7);
      if (!in.need(32)) return std::nullopt;
      const uint32_t length = in.hold & 0xFFFF, check = (in.hold >> 16) & 0xFFFF;
      in.drop(32);
      if (length != (~check & 0xFFFF) || !in.skipBytes(length)) return std::nullopt;
      produced += length;
    } else if (type == 1) {
      if (!WalkCodes(in, fixed.literal, fixed.distance, produced)) return std::nullopt;
    } else if (type == 2) {
      if (!WalkDynamicBlock(in, produced)) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return DeflateEnd{in.consumed(), produced};
}

}  // namespace delvescan
