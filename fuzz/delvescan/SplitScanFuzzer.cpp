// A fast scan split in two against the same scan on one core, over the same
// bytes: wherever the second half begins, the split scan must report what
// the single one does, the same files in the same order. The input's last
// bytes choose where the second half begins and the block size; the rest is
// the device. A difference is printed and aborts.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/delvescan/FuzzFormats.h"

namespace {

using namespace delvescan;

// Bytes in memory whose copy for the second core holds the same bytes.
class SplittableMemory : public MemorySource {
 public:
  explicit SplittableMemory(const std::string& bytes) : MemorySource(bytes), bytes_(bytes) {}
  std::unique_ptr<ByteSource> cachedCopy(uint64_t, uint64_t) override { return std::make_unique<MemorySource>(bytes_); }

 private:
  std::string bytes_;
};

struct Finds : ScanListener {
  std::vector<Found> files;
  void found(const Found& file) override { files.push_back(file); }
  void progress(uint64_t) override {}
};

bool Same(const Found& a, const Found& b) {
  return a.start == b.start && a.length == b.length && a.target == b.target && a.kind == b.kind &&
         a.estimated == b.estimated && a.claimed == b.claimed;
}

void Print(const char* what, const std::vector<Found>& files) {
  std::fprintf(stderr, "%s:\n", what);
  for (const Found& f : files)
    std::fprintf(stderr, "  %s at %llu, %llu bytes%s, claims %llu\n", f.label().id.c_str(),
                 static_cast<unsigned long long>(f.start), static_cast<unsigned long long>(f.length),
                 f.estimated ? " (estimated)" : "", static_cast<unsigned long long>(f.claimed));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzFormats formats;
  FuzzedDataProvider input(data, size);
  const uint64_t blockSize = uint64_t{512} << input.ConsumeIntegralInRange(0, 3);
  const uint64_t splitAt = input.ConsumeIntegralInRange<uint64_t>(1, std::max<size_t>(input.remaining_bytes(), 1));
  const std::string bytes = input.ConsumeRemainingBytesAsString();
  if (splitAt == 0 || splitAt >= bytes.size()) return 0;

  ScanRequest rq;
  rq.length = bytes.size();
  rq.blockSize = blockSize;
  SplittableMemory oneSource(bytes);
  Finds one;
  rq.splitFrom = UINT64_MAX;
  formats.scanner->scan(oneSource, rq, one);

  SplittableMemory splitSource(bytes);
  Finds split;
  rq.splitFrom = 0;
  rq.splitAt = splitAt;
  formats.scanner->scan(splitSource, rq, split);

  bool same = one.files.size() == split.files.size();
  for (size_t i = 0; same && i < one.files.size(); ++i) same = Same(one.files[i], split.files[i]);
  if (!same) {
    std::fprintf(stderr, "the second half from %llu (blocks of %llu) changed the finds\n",
                 static_cast<unsigned long long>(splitAt), static_cast<unsigned long long>(blockSize));
    Print("on one core", one.files);
    Print("split", split.files);
    std::abort();
  }
  return 0;
}
