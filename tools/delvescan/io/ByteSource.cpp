#include "tools/delvescan/io/ByteSource.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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
}  // namespace

DeviceSource::DeviceSource(const std::string& path, uint64_t badBlockSize)
    : badBlockSize_(badBlockSize == 0 ? 512 : badBlockSize) {
  // Read-only, always: the device being recovered must never be written.
  std::string why;
  toolio::Source source = toolio::OpenSource(path, &why);
  if (source.fd < 0) throw DeviceError("cannot open " + path + ": " + why);
  fd_ = source.fd;
  size_ = source.size.value_or(UINT64_MAX);
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  slots_.resize(kSlots);
  for (auto& s : slots_) {
    void* p = nullptr;
    if (::posix_memalign(&p, 4096, kBlockBytes) != 0) throw DeviceError("out of memory");
    s.data = static_cast<uint8_t*>(p);
  }
}

DeviceSource::~DeviceSource() {
  for (auto& s : slots_) std::free(s.data);
  if (fd_ >= 0) ::close(fd_);
}

ssize_t DeviceSource::readPiece(uint64_t off, uint8_t* out, size_t n) {
  if (failRead && failRead(off, n)) {
    errno = EIO;
    return -1;
  }
  for (;;) {
    ssize_t r = ::pread(fd_, out, n, static_cast<off_t>(off));
    if (r < 0 && errno == EINTR) continue;
    if (r > 0) bytesRead_ += static_cast<uint64_t>(r);
    return r;
  }
}

size_t DeviceSource::fill(Slot& slot, uint64_t index) {
  uint64_t start = index * kBlockBytes;
  size_t want = kBlockBytes;
  if (size_ != UINT64_MAX) {
    if (start >= size_) return 0;
    want = static_cast<size_t>(std::min<uint64_t>(kBlockBytes, size_ - start));
  }
  size_t got = 0;
  while (got < want) {
    ssize_t r = readPiece(start + got, slot.data + got, want - got);
    if (r > 0) {
      got += static_cast<size_t>(r);
      continue;
    }
    if (r == 0) break;  // end of the device
    // Media errors cost a block; anything else means the device cannot be read at all.
    if (!toolio::IsMediaError(errno)) throw DeviceError(std::string("cannot read the device: ") + std::strerror(errno));
    // Unreadable: go on piece by piece so only the bad blocks are lost.
    uint64_t piece = badBlockSize_;
    uint64_t at = start + got;
    size_t len = static_cast<size_t>(std::min<uint64_t>(piece - at % piece, want - got));
    ssize_t pr = readPiece(at, slot.data + got, len);
    if (pr == static_cast<ssize_t>(len)) {
      got += len;
      continue;
    }
    if (pr < 0 && !toolio::IsMediaError(errno))
      throw DeviceError(std::string("cannot read the device: ") + std::strerror(errno));
    std::memset(slot.data + got, 0, len);
    got += len;
    if (bad_.insert(at / piece).second && onBadBlock) onBadBlock(bad_.size());
  }
  return got;
}

ByteSource::Block DeviceSource::block(uint64_t off) {
  uint64_t index = off / kBlockBytes;
  auto it = where_.find(index);
  Slot* slot;
  if (it != where_.end()) {
    slot = &slots_[it->second];
  } else {
    size_t victim = 0;
    for (size_t i = 1; i < slots_.size(); ++i)
      if (slots_[i].used < slots_[victim].used) victim = i;
    slot = &slots_[victim];
    if (slot->index != UINT64_MAX) where_.erase(slot->index);
    slot->index = UINT64_MAX;
    slot->valid = fill(*slot, index);
    slot->index = index;
    where_[index] = victim;
    if (onRead) onRead();
  }
  slot->used = ++clock_;
  return Block{slot->data, index * kBlockBytes, slot->valid};
}

ByteSource::Block MemorySource::block(uint64_t off) {
  uint64_t start = off / kBlockBytes * kBlockBytes;
  if (start >= bytes_.size()) return Block{nullptr, start, 0};
  return Block{reinterpret_cast<const uint8_t*>(bytes_.data()) + start, start,
               static_cast<size_t>(std::min<uint64_t>(kBlockBytes, bytes_.size() - start))};
}

}  // namespace delvescan
