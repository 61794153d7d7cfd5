#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace delvescan {

// Where a raw deflate stream ends and how much it inflates to, found by
// decoding its codes without producing its output (no copies, no window):
// the end of a compressed member then costs its codes, not its inflating.
//
// Only a stream that every inflater accepts is walked to its end: a code
// that is not complete, a symbol out of range, a distance reaching before the
// start, or input that runs out or is withheld give no answer, and the
// caller inflates for real to decide.
struct DeflateEnd {
  uint64_t consumed = 0;  // input bytes up to the last one the stream uses
  uint64_t produced = 0;  // bytes the stream inflates to
};

// `more` points its argument at the next piece of input and returns its
// length; 0 ends the input. It is called only when the walk needs a bit from
// beyond the pieces it has, so a piece it is never asked for plays no part.
using DeflateInput = std::function<size_t(const uint8_t*& piece)>;

std::optional<DeflateEnd> WalkDeflate(const DeflateInput& more);

}  // namespace delvescan
