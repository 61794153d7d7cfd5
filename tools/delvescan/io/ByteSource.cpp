#include "tools/delvescan/io/ByteSource.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "tools/common/PageCache.h"
#include "tools/common/Processors.h"
#include "tools/common/SourceFile.h"

namespace delvescan {

size_t ByteSource::read(uint64_t off, void* out, size_t n) {
  auto* dst = static_cast<uint8_t*>(out);
  size_t done = 0;
  while (done < n) {
    Block b = block(off + done);
    uint64_t inBlock = off + done - b.start;
    if (b.data == nullptr || inBlock >= b.valid) break;
    size_t take = std::min<size_t>(n - done, b.valid - inBlock);
    std::memcpy(dst + done, b.data + inBlock, take);
    done += take;
    if (b.valid < kBlockBytes) break;  // end of the device
  }
  return done;
}

namespace {
// 16 MiB of look-ahead for the format checks, whatever the read size.
constexpr size_t kSlots = (16 << 20) / ByteSource::kBlockBytes;
// Blocks read ahead of the scan on a second core.
constexpr size_t kAheadBlocks = 8;
// Blocks read ahead of the scan from the device, in flight at once.
constexpr size_t kInFlightBlocks = 16;
constexpr size_t kHugePageBytes = 2 << 20;
}  // namespace

DeviceSource::DeviceSource(const std::string& path, uint64_t badBlockSize) {
  // Read-only, always: the device being recovered must never be written.
  std::string why;
  toolio::Source source = toolio::OpenSource(path, &why);
  if (source.fd < 0) throw DeviceError("cannot open " + path + ": " + why);
  fd_ = source.fd;
  size_ = source.size.value_or(UINT64_MAX);
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  reader_ = std::make_unique<toolio::RescueReader>(fd_, path, source.size, badBlockSize == 0 ? 512 : badBlockSize);
  reader_->onUnreadable = [this](uint64_t n) {
    if (onBadBlock) onBadBlock(n);
  };
  reader_->setReadCall([this](int fd, void* buf, size_t n, off_t off) -> ssize_t {
    if (failRead && failRead(static_cast<uint64_t>(off), n)) {
      errno = EIO;
      return -1;
    }
    return ::pread(fd, buf, n, off);
  });
  makeSlots();
}

DeviceSource::DeviceSource(DeviceSource& of, CachedOnly) : size_(of.size_), original_(&of) {
  fd_ = ::dup(of.fd_);
  if (fd_ < 0) throw DeviceError(std::string("cannot share the open device: ") + std::strerror(errno));
  makeSlots();
}

void DeviceSource::makeSlots() {
  // One mapping for every block: the memory is taken and given back once, in
  // huge pages where the system gives them. A read around the page cache
  // then hands the device a few large pieces of memory, not one per small
  // page: a virtual disk read 1 MiB that way three times as fast.
  const size_t bytes = (kSlots + kAheadBlocks + kInFlightBlocks) * kBlockBytes;
  void* p = nullptr;
  if (::posix_memalign(&p, kHugePageBytes, bytes) != 0) throw DeviceError("out of memory");
#ifdef MADV_HUGEPAGE
  ::madvise(p, bytes, MADV_HUGEPAGE);
#endif
  memory_ = static_cast<uint8_t*>(p);
  slots_.resize(kSlots);
  for (size_t i = 0; i < kSlots; ++i) slots_[i].buffer.data = memory_ + i * kBlockBytes;
}

std::vector<BlockBuffer> DeviceSource::spares(size_t first, size_t count) const {
  std::vector<BlockBuffer> buffers(count);
  for (size_t i = 0; i < count; ++i) buffers[i].data = memory_ + (kSlots + first + i) * kBlockBytes;
  return buffers;
}

std::unique_ptr<ByteSource> DeviceSource::cachedCopy(uint64_t from, uint64_t to) {
  if (!reader_ || !sized() || failRead || from >= to || to > size_ || toolio::UsableProcessors() < 2 ||
      !toolio::InPageCache(fd_, from, to) || !toolio::ReadsCachedOnly(fd_, from))
    return nullptr;
  return std::unique_ptr<ByteSource>(new DeviceSource(*this, CachedOnly{}));
}

DeviceSource::~DeviceSource() {
  readAhead_.reset();  // its thread writes into memory_
  inFlight_.reset();   // and so do the reads in flight
  std::free(memory_);
  reader_.reset();
  if (fd_ >= 0) ::close(fd_);
}

size_t DeviceSource::fill(Slot& slot, uint64_t index) {
  uint64_t start = index * kBlockBytes;
  size_t want = kBlockBytes;
  if (size_ != UINT64_MAX) {
    if (start >= size_) return 0;
    want = static_cast<size_t>(std::min<uint64_t>(kBlockBytes, size_ - start));
  }
  if (!reader_) return fillFromCache(slot, start, want);
  if (takenAhead(slot, index, start, want)) return want;
  slot.buffer.map(kBlockBytes);
  size_t got = reader_->read(start, slot.buffer.data, want);
  if (!reader_->lost().empty()) throw DeviceError(reader_->lost());
  if (got < want) endedAt_ = std::min(endedAt_, start + got);
  return got;
}

size_t DeviceSource::fillFromCache(Slot& slot, uint64_t start, size_t want) {
  slot.buffer.map(kBlockBytes);
  const ssize_t got = toolio::ReadCachedOnly(fd_, slot.buffer.data, want, start);
  if (got != static_cast<ssize_t>(want))
    throw NotCached("the page cache no longer holds the block at " + std::to_string(start));
  original_->readByCopies_ += want;
  return want;
}

// A block read ahead whole, through the page cache on the other core or
// around it in flight, is the reader's own read of it where the reader would
// have read it in one go; a read in flight that failed is the reader's own
// failed read, which its read of the block then searches. Else the block is
// the reader's to read.
bool DeviceSource::takenAhead(Slot& slot, uint64_t index, uint64_t start, size_t want) {
  if (ReadAhead* ahead = readingAhead(); ahead && ahead->next(index, slot.buffer) && reader_->tookRead(start, want))
    return true;
  ReadsInFlight* reads = readingInFlight();
  if (!reads) return false;
  reads->readFrom(index, [this](uint64_t at, size_t n) { return reader_->readsAroundCache(at, n); });
  const ReadsInFlight::Taken taken = reads->take(index, slot.buffer);
  if (taken.kind == ReadsInFlight::Taken::Kind::Read) return reader_->tookRead(start, want);
  if (taken.kind == ReadsInFlight::Taken::Kind::Failed) reader_->readFailed(start, want, taken.error);
  return false;
}

ReadAhead* DeviceSource::readingAhead() {
  if (!readAhead || failRead) return nullptr;
  if (!readAheadTried_) {
    readAheadTried_ = true;
    if (sized() && toolio::UsableProcessors() >= 2) {
      try {
        readAhead_ = std::make_unique<ReadAhead>(fd_, size_, kBlockBytes, spares(0, kAheadBlocks), readAheadCall);
      } catch (const std::system_error&) {
        // No second thread: every block is read here, as it would be anyway.
      }
    }
  }
  return readAhead_.get();
}

ReadsInFlight* DeviceSource::readingInFlight() {
  if (!readInFlight || failRead || !sized()) return nullptr;
  if (!inFlight_)
    inFlight_ = std::make_unique<ReadsInFlight>(fd_, size_, kBlockBytes, spares(kAheadBlocks, kInFlightBlocks));
  return inFlight_.get();
}

ByteSource::Block DeviceSource::block(uint64_t off) {
  uint64_t index = off / kBlockBytes;
  auto it = where_.find(index);
  Slot* slot;
  if (it != where_.end()) {
    slot = &slots_[it->second];
  } else {
    // A released block, the one used last; else the least recently used.
    size_t victim = 0;
    bool released = false;
    for (size_t i = 0; i < slots_.size(); ++i) {
      const Slot& s = slots_[i];
      if (s.index != UINT64_MAX && s.index < releasedBelow_) {
        if (!released || s.used > slots_[victim].used) victim = i;
        released = true;
      } else if (!released && s.used < slots_[victim].used) {
        victim = i;
      }
    }
    slot = &slots_[victim];
    if (slot->index != UINT64_MAX) where_.erase(slot->index);
    slot->index = UINT64_MAX;
    slot->valid = fill(*slot, index);
    slot->index = index;
    where_[index] = victim;
    if (onRead) onRead();
  }
  slot->used = ++clock_;
  return Block{slot->buffer.data, index * kBlockBytes, slot->valid};
}

ByteSource::Block MemorySource::block(uint64_t off) {
  uint64_t start = off / kBlockBytes * kBlockBytes;
  if (start >= bytes_.size()) return Block{nullptr, start, 0};
  return Block{reinterpret_cast<const uint8_t*>(bytes_.data()) + start, start,
               static_cast<size_t>(std::min<uint64_t>(kBlockBytes, bytes_.size() - start))};
}

}  // namespace delvescan
