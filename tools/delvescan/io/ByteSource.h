#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/common/RescueReader.h"
#include "tools/delvescan/io/ReadAhead.h"
#include "tools/delvescan/io/ReadsInFlight.h"
#include "tools/delvescan/io/SearchMemo.h"

namespace delvescan {

// A device error the scan cannot go past (the device vanished, it cannot be
// opened). Unreadable blocks are not this: they are counted and skipped.
class DeviceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A source that reads only what the page cache holds met bytes it does not.
class NotCached : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The bytes of the scanned device. Reads go through a small cache of large
// aligned blocks, so the scan loop and the format checks that look ahead of it
// share one read of every block.
class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Bytes of the device as far as it is known (its size).
  virtual uint64_t size() const = 0;

  // The cache block holding offset `off`: a pointer to its first byte and how
  // many bytes of it exist (fewer at the end of the device). Valid until the
  // next call.
  struct Block {
    const uint8_t* data = nullptr;
    uint64_t start = 0;
    size_t valid = 0;
  };
  virtual Block block(uint64_t off) = 0;

  // Nothing before `off` will be read again (the scan has passed it). Its
  // blocks are the first to be reused, the one used last first: its bytes are
  // still in the core's cache, so the next read lands there instead of in
  // memory the cache has long let go.
  virtual void release(uint64_t off) { (void)off; }

  // Copies up to n bytes at off; fewer at the end of the device.
  size_t read(uint64_t off, void* out, size_t n);

  // Another source over the same bytes, for a second core to read [from, to)
  // while this one reads elsewhere, where that costs the device nothing: the
  // page cache holds the whole range now. It never reads the device itself:
  // a block dropped from the cache since is NotCached. Null where it cannot.
  virtual std::unique_ptr<ByteSource> cachedCopy(uint64_t from, uint64_t to) {
    (void)from, (void)to;
    return nullptr;
  }

  // The read size: small enough that a block the kernel has just copied in
  // is still in the core's cache when the scan loop looks at it (1 MiB reads
  // left it in memory and made a scan of cached data twice as slow as cat).
  static constexpr size_t kBlockBytes = 256 * 1024;

  // Called after every block that had to be read from the device, so a long
  // look ahead by a format check can still report progress.
  std::function<void()> onRead;

  // The searches made on this device so far (FileView::find).
  SearchMemo searches;
};

// A disk image or block device, opened read-only; anything else is refused
// before it is read (toolio::OpenSource). A failing area is read the way
// rescue tools do (toolio::RescueReader): unreadable sectors read as zeros and
// are counted once each, in blocks of `badBlockSize` bytes. A device that
// stops answering (gone, shrunk, or a long run of nothing readable) is a
// DeviceError.
class DeviceSource : public ByteSource {
 public:
  DeviceSource(const std::string& path, uint64_t badBlockSize);
  ~DeviceSource() override;
  DeviceSource(const DeviceSource&) = delete;
  DeviceSource& operator=(const DeviceSource&) = delete;

  // A block device whose size cannot be read reads to its end: size() is then
  // UINT64_MAX and sized() false, and a caller must bound the reads itself.
  uint64_t size() const override { return size_; }
  bool sized() const { return size_ != UINT64_MAX; }
  Block block(uint64_t off) override;
  void release(uint64_t off) override { releasedBelow_ = off / kBlockBytes; }

  uint64_t badBlocks() const { return reader_ ? reader_->unreadableBlocks() : 0; }
  // Bytes read from the device so far, its cached copies' reads included (a
  // scan should read each byte about once).
  uint64_t bytesRead() const { return (reader_ ? reader_->bytesRead() : 0) + readByCopies_.load(); }
  // Where the device ended before its size said (UINT64_MAX while it has not).
  uint64_t endedAt() const { return endedAt_; }
  // Called with the new total whenever another bad block is counted.
  std::function<void(uint64_t)> onBadBlock;

  // Lets tests stand in for a failing disk: reads of pieces for which this
  // returns true fail with EIO. No block is read ahead while it is set.
  std::function<bool(uint64_t off, size_t n)> failRead;

  // Whether blocks the page cache holds are read ahead on a second core. It
  // pays where the scan's work on a block outweighs the copy out of the
  // page cache (the byte-by-byte scan); a fast scan looks at a few bytes of
  // each sector, and fetching those from the other core's cache costs about
  // what the copy saves. readAheadCall stands in for its reads (tests).
  bool readAhead = false;
  ReadAhead::ReadCall readAheadCall;

  // Whether the blocks ahead of the scan that the page cache does not hold
  // are read from the device while the scan works, several in flight at once
  // (ReadsInFlight), where the rescue reader would read them whole around
  // the cache. No block is read so while failRead is set.
  bool readInFlight = true;
  // Reads made in flight so far (tests).
  uint64_t readsInFlight() const { return inFlight_ ? inFlight_->reads() : 0; }

  // Refused without a size, where the scan may not use a second processor,
  // with the failing-read hook set, where the page cache lacks any of the
  // range, or where the system cannot read the source from the cache alone.
  std::unique_ptr<ByteSource> cachedCopy(uint64_t from, uint64_t to) override;

 private:
  struct Slot {
    BlockBuffer buffer;
    uint64_t index = UINT64_MAX;
    size_t valid = 0;
    uint64_t used = 0;
  };
  struct CachedOnly {};
  // A copy of `of` that reads only from the page cache (cachedCopy).
  DeviceSource(DeviceSource& of, CachedOnly);
  void makeSlots();
  // Buffers beyond the slots, for reads ahead: count of them from the first.
  std::vector<BlockBuffer> spares(size_t first, size_t count) const;
  size_t fill(Slot& slot, uint64_t index);
  bool takenAhead(Slot& slot, uint64_t index, uint64_t start, size_t want);
  size_t fillFromCache(Slot& slot, uint64_t start, size_t want);
  // The read-ahead, started at the first read it can serve; null where it
  // cannot (an unsized device, one usable processor, no thread) or must not run.
  ReadAhead* readingAhead();
  // The reads in flight, null where they must not be made.
  ReadsInFlight* readingInFlight();

  int fd_ = -1;
  uint64_t size_ = 0;
  std::unique_ptr<toolio::RescueReader> reader_;  // null in a cached copy
  DeviceSource* original_ = this;                 // whose reads a cached copy's count as
  std::atomic<uint64_t> readByCopies_{0};
  uint8_t* memory_ = nullptr;  // every slot's bytes
  std::vector<Slot> slots_;
  std::unordered_map<uint64_t, size_t> where_;
  uint64_t clock_ = 0;
  uint64_t releasedBelow_ = 0;  // blocks of a lower index are no longer needed
  uint64_t endedAt_ = UINT64_MAX;
  std::unique_ptr<ReadAhead> readAhead_;
  bool readAheadTried_ = false;
  std::unique_ptr<ReadsInFlight> inFlight_;
};

// Bytes held in memory; for tests of single formats.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
  uint64_t size() const override { return bytes_.size(); }
  Block block(uint64_t off) override;

 private:
  std::string bytes_;
};

}  // namespace delvescan
