#pragma once

#include <cstdint>
#include <optional>

#include "tools/delvescan/formats/DeflateWalk.h"
#include "tools/delvescan/io/FileView.h"

namespace delvescan {

// Where the raw deflate stream that begins at `from` in the view ends and how
// much it inflates to: its codes walked, inflated for real only where the
// walk cannot tell; nothing where the stream is broken or runs past the view.
// Its bytes are looked at where they lie in the cache, so a small stream
// costs its own bytes, not a read of a whole block.
std::optional<DeflateEnd> DeflateStreamEnd(FileView& f, uint64_t from);

}  // namespace delvescan
