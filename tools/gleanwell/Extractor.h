#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <sys/types.h>
#include <vector>

// Copies one byte range of a source device into an output file.
//
// The source is read in large chunks aligned to the block size, so that each
// block is read once. A chunk that fails is read again block by block; a block
// that still fails with a media error is written as zeros and counted as a bad
// block. The bad-block count runs over the whole process. Any other read error
// (the device removed, a source that cannot be read at all) ends the range
// with a fatal report. Progress is reported as bytes
// copied since the previous report, at most about once a second and at the end
// of the range.
class Extractor {
 public:
  struct Events {
    std::function<void(uint64_t bytesSinceLastReport)> progress;
    std::function<void(uint64_t badBlocksSoFar)> badBlock;
    std::function<void()> diskFull;
    std::function<void(const std::string&)> fatal;
  };
  enum class Result { Copied, DiskFull, Failed };

  using ReadFunction = std::function<ssize_t(int fd, void* buf, size_t count, off_t offset)>;

  explicit Extractor(Events events, ReadFunction read = nullptr);

  Result copy(int source, const std::string& sourceName, uint64_t start, uint64_t length, uint64_t blockSize,
              int output);

  uint64_t badBlocks() const { return badBlocks_; }

  static constexpr uint64_t kDefaultBlockSize = 512;
  static constexpr uint64_t kChunkBytes = 1 << 20;

 private:
  bool readBlock(int source, uint8_t* buf, uint64_t offset, size_t count, size_t* got, int* error);
  void report(uint64_t bytes, bool force);

  Events events_;
  ReadFunction read_;
  uint64_t badBlocks_ = 0;
  uint64_t unreported_ = 0;
  std::chrono::steady_clock::time_point lastReport_;
  // Page-aligned: the copies into and out of the kernel then move whole pages
  // (a buffer that starts inside a page costs a third of the speed into tmpfs).
  template <typename T>
  struct PageAligned {
    using value_type = T;
    static constexpr std::align_val_t kPage{4096};
    PageAligned() = default;
    template <typename U>
    PageAligned(const PageAligned<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kPage)); }
    void deallocate(T* p, size_t n) { ::operator delete(p, n * sizeof(T), kPage); }
    bool operator==(const PageAligned&) const = default;
  };
  std::vector<uint8_t, PageAligned<uint8_t>> buffer_;
};
