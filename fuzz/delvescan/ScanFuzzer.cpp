// The scanner over an in-memory device that holds the input at its start and
// zeros after it: a fragment of an old file on a large, mostly empty disk.
// Every built-in family and two custom formats take part (FuzzFormats.h), and
// files are followed to the device's end. A check whose cost the bytes can blow up
// shows as a crash here (more device reads than a few passes over the whole
// device), as a timeout (-timeout) or as an allocation over -malloc_limit_mb;
// memory errors show through the sanitizers.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/delvescan/FuzzFormats.h"

namespace {

using namespace delvescan;

constexpr uint64_t kDeviceBytes = 16ull << 20;

// Counts reads the way the real device source would make them: blocks that
// are not among the last few used.
class ZeroTailSource : public ByteSource {
 public:
  ZeroTailSource(const uint8_t* data, size_t n, uint64_t size) : size_(size) {
    recent_.fill(UINT64_MAX);
    head_.assign((n + kBlockBytes - 1) / kBlockBytes * kBlockBytes, 0);
    if (n) std::memcpy(head_.data(), data, n);
  }
  uint64_t size() const override { return size_; }
  uint64_t reads() const { return reads_; }
  Block block(uint64_t off) override {
    static const std::vector<uint8_t> zeros(kBlockBytes, 0);
    uint64_t start = off / kBlockBytes * kBlockBytes;
    if (std::find(recent_.begin(), recent_.end(), start) == recent_.end()) {
      ++reads_;
      recent_[next_++ % recent_.size()] = start;
    }
    if (start >= size_) return Block{nullptr, start, 0};
    size_t valid = static_cast<size_t>(std::min<uint64_t>(kBlockBytes, size_ - start));
    return Block{start < head_.size() ? head_.data() + start : zeros.data(), start, valid};
  }

 private:
  uint64_t size_;
  std::vector<uint8_t> head_;
  std::array<uint64_t, 16> recent_;
  size_t next_ = 0;
  uint64_t reads_ = 0;
};

struct Quiet : ScanListener {
  void found(const Found&) override {}
  void progress(uint64_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzFormats formats;
  ZeroTailSource source(data, size, kDeviceBytes);
  for (bool byteByByte : {true, false}) {
    ScanRequest rq;
    rq.length = size;
    rq.byteByByte = byteByByte;
    Quiet quiet;
    formats.scanner->scan(source, rq, quiet);
  }
  // Both scans together may read the device a few times over, never once per candidate.
  const uint64_t budget = 4 * kDeviceBytes / ByteSource::kBlockBytes + 64;
  if (source.reads() > budget) {
    std::fprintf(stderr, "%llu device reads for %zu bytes of input\n", static_cast<unsigned long long>(source.reads()),
                 size);
    std::abort();
  }
  return 0;
}
