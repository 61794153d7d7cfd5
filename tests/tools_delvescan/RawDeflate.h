#pragma once

// A raw deflate stream (no zlib or gzip wrapper), as zip entries and the
// deflate walk's tests need it.
#include <zlib.h>

#include <algorithm>
#include <string>

namespace delvescan::testing {

// `plain` deflated with the given level and strategy; `flushEvery` > 0 adds
// a full flush (an empty stored block) that often.
inline std::string RawDeflate(const std::string& plain, int level = 9, int strategy = Z_DEFAULT_STRATEGY,
                              size_t flushEvery = 0) {
  z_stream zs{};
  deflateInit2(&zs, level, Z_DEFLATED, -15, 8, strategy);
  std::string out(compressBound(static_cast<uLong>(plain.size())) + 1024 + plain.size() / 64, '\0');
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const size_t step = flushEvery ? flushEvery : plain.size();
  for (size_t at = 0; at < plain.size() || at == 0; at += step) {
    const size_t n = std::min(step, plain.size() - at);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data() + at));
    zs.avail_in = static_cast<uInt>(n);
    const bool last = at + n >= plain.size();
    deflate(&zs, last ? Z_FINISH : Z_FULL_FLUSH);
    if (last) break;
  }
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

}  // namespace delvescan::testing
