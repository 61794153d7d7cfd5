#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <new>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tools/common/RescueReader.h"

// Copies one byte range of a source device into an output file.
//
// The source is read the way rescue tools read a failing disk
// (toolio::RescueReader): each good sector once, a bad one given up on at its
// first failure, long bad runs skipped. Unreadable bytes are written as zeros
// and counted in blocks of the file's block size; the count runs over the
// whole process, each file adding the blocks of its own range that could not
// be read. A read error that is not a media error ends the range with a fatal
// report. A device that stops answering (gone, shrunk, nothing readable for a
// long run) ends it as lost: nothing more can be read of it. After every
// failed read the device is asked once more for a sector that read well
// before (RescueReader::stillAnswering), before its unreadable blocks are
// counted: a dying disk is told within a few failed reads, not a file's worth
// of them, and its failures are not counted as bad blocks. Progress is
// reported as bytes copied since the previous report, at most about once a
// second and at the end of the range.
class Extractor {
 public:
  struct Events {
    std::function<void(uint64_t bytesSinceLastReport)> progress;
    std::function<void(uint64_t badBlocksSoFar)> badBlock;
    std::function<void()> diskFull;
    std::function<void(const std::string&)> fatal;
  };
  enum class Result { Copied, DiskFull, Failed, Lost };

  using ReadFunction = toolio::RescueReader::ReadCall;

  explicit Extractor(Events events, ReadFunction read = nullptr);
  ~Extractor();

  Result copy(int source, const std::string& sourceName, uint64_t start, uint64_t length, uint64_t blockSize,
              int output);

  uint64_t badBlocks() const { return badBlocks_; }
  // Blocks of the last range that could not be read.
  uint64_t lastFileBadBlocks() const { return lastFileBad_; }

  static constexpr uint64_t kDefaultBlockSize = 512;
  static constexpr uint64_t kChunkBytes = 1 << 20;

 private:
  toolio::RescueReader& readerFor(int source, const std::string& name);
  void report(uint64_t bytes, bool force);
  Result lost(const toolio::RescueReader& reader, uint64_t bytes);

  Events events_;
  ReadFunction read_;
  std::unique_ptr<toolio::RescueReader> reader_;
  int readerFd_ = -1;
  std::string readerName_;
  uint64_t badBlocks_ = 0;
  uint64_t lastFileBad_ = 0;
  uint64_t unreported_ = 0;
  bool direct_ = true;  // the kernel can copy from this source into the output files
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
    // The unsized form: clang declares the sized one only with -fsized-deallocation.
    void deallocate(T* p, size_t) { ::operator delete(p, kPage); }
    bool operator==(const PageAligned&) const = default;
  };
  std::vector<uint8_t, PageAligned<uint8_t>> buffer_;
};
