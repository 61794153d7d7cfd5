/*
 * Reads and writes a file or block device through one position, with a buffer for each direction.
 * Small reads are served from cache_, a stretch of the file read ahead, and small writes gather in
 * pending_, one unbroken run waiting to be written. Read writes out the pending run first and
 * Write drops the cache, so neither works on outdated bytes. The descriptor's own offset is not
 * used, as all transfers name their place. The first error is kept until the stream is gone, and
 * because writes are delayed it may surface in a later call.
 */
#include "platform/BinaryStream.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// Large enough that record-by-record reading and writing costs few system
// calls, small enough that an error surfaces close to the write that caused it.
constexpr size_t kBufferSize = 64 * 1024;

// Callers may pass null when they do not want the code.
std::unique_ptr<BinaryStream> failed(int* errorCode, int code) {
  if (errorCode) *errorCode = code;
  return nullptr;
}

}  // namespace

// The stream owns the descriptor from here on and closes it.
BinaryStream::BinaryStream(int fd, bool writable) : fd_(fd), writable_(writable) {}

// A failure of the last write cannot be reported from here; call Close first to learn of it.
BinaryStream::~BinaryStream() { Close(); }

std::unique_ptr<BinaryStream> BinaryStream::Create(const FolderItem& file, bool overwrite, int* errorCode) {
  if (file.IsNull()) return failed(errorCode, FileError::NullItem);
  // Without overwrite, O_EXCL makes the open fail if the file exists, in one step with creating
  // it. With overwrite, old content is cut off at once.
  int flags = O_RDWR | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL);
  int fd = open(file.POSIXPath().data(), flags, 0666);
  if (fd < 0) return failed(errorCode, FileError::FromErrno(errno));
  if (errorCode) *errorCode = FileError::None;
  return std::unique_ptr<BinaryStream>(new BinaryStream(fd, true));
}

std::unique_ptr<BinaryStream> BinaryStream::Open(const FolderItem& file, bool readWrite, int* errorCode) {
  if (file.IsNull()) return failed(errorCode, FileError::NullItem);
  int fd = open(file.POSIXPath().data(), (readWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return failed(errorCode, FileError::FromErrno(errno));
  struct stat info {};
  // Opening a folder for reading succeeds on Linux, so it has to be turned away here.
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    return failed(errorCode, FileError::Permission);
  }
  if (errorCode) *errorCode = FileError::None;
  return std::unique_ptr<BinaryStream>(new BinaryStream(fd, readWrite));
}

void BinaryStream::setError(int code) {
  // The first error is the cause; later ones are often its consequences and must not hide it.
  if (error_ == FileError::None) error_ = code;
}

// A write may take just part of the data: of 100 bytes at 0, 60 written leaves 40 to go at 60. An
// interrupted call is repeated.
bool BinaryStream::writeThrough(const char* data, size_t length, int64_t at) {
  while (length > 0) {
    ssize_t written = pwrite(fd_, data, length, at);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write that made no progress without an errno is the disk running out.
      setError(written == 0 ? FileError::DiskFull : FileError::FromErrno(errno));
      return false;
    }
    data += written;
    length -= static_cast<size_t>(written);
    at += written;
  }
  return true;
}

// True with nothing pending says nothing about earlier writes; error_ holds their outcome.
bool BinaryStream::Flush() {
  if (pending_.empty() || fd_ < 0) return true;
  bool ok = writeThrough(pending_.data(), pending_.size(), pendingStart_);
  pending_.clear();  // bytes that did not fit are dropped, the error stays
  return ok;
}

// May return fewer bytes than asked for, at the end of the file or after an error, and moves the
// position by what it returns.
String BinaryStream::Read(int64_t count) {
  if (fd_ < 0 || count <= 0) return String::FromBytes(std::string());
  // pread sees only what has reached the file, so buffered writes must go out first.
  Flush();
  std::string out;
  auto cached = [&]() -> bool {
    int64_t cacheEnd = cacheStart_ + static_cast<int64_t>(cache_.size());
    return position_ >= cacheStart_ && position_ < cacheEnd;
  };
  if (count < static_cast<int64_t>(kBufferSize)) {
    // The cache must hold the whole request, or it is filled anew from the position. With bytes 0
    // to 65535 cached, 10 bytes at 65530 cause a refill starting at 65530.
    if (!cached() || position_ + count > cacheStart_ + static_cast<int64_t>(cache_.size())) {
      cache_.resize(kBufferSize);
      ssize_t got;
      do got = pread(fd_, cache_.data(), kBufferSize, position_);
      while (got < 0 && errno == EINTR);
      if (got < 0) {
        setError(FileError::FromErrno(errno));
        cache_.clear();
        return String::FromBytes(std::string());
      }
      cache_.resize(static_cast<size_t>(got));
      cacheStart_ = position_;
      // A short read is taken as the end of the file, which lets EndOfFile answer without a system
      // call.
      if (static_cast<size_t>(got) < kBufferSize) knownLength_ = position_ + got;
    }
    if (cached()) {
      size_t offset = static_cast<size_t>(position_ - cacheStart_);
      out = cache_.substr(offset, static_cast<size_t>(count));
    }
  } else {
    // Large reads go straight to the caller's bytes, grown as they arrive, so
    // asking for more than the file holds costs no memory.
    while (static_cast<int64_t>(out.size()) < count) {
      // At most 512 KiB are added per round.
      size_t chunk = static_cast<size_t>(std::min<int64_t>(count - static_cast<int64_t>(out.size()), 8 * kBufferSize));
      size_t before = out.size();
      out.resize(before + chunk);
      ssize_t got = pread(fd_, out.data() + before, chunk, position_ + static_cast<int64_t>(before));
      if (got < 0 && errno == EINTR) {
        out.resize(before);
        continue;
      }
      if (got <= 0) {
        // Takes back the room made for this chunk; bytes from earlier rounds are still returned,
        // even after an error.
        out.resize(before);
        if (got < 0) setError(FileError::FromErrno(errno));
        if (got == 0) knownLength_ = position_ + static_cast<int64_t>(before);
        break;
      }
      out.resize(before + static_cast<size_t>(got));
    }
  }
  position_ += static_cast<int64_t>(out.size());
  return String::FromBytes(std::move(out));
}

bool BinaryStream::Write(const String& bytes) { return Write(bytes.data(), bytes.bytes().size()); }

bool BinaryStream::Write(const void* data, size_t length) {
  if (fd_ < 0 || !writable_) {
    setError(FileError::Permission);
    return false;
  }
  if (length == 0) return true;
  cache_.clear();
  bool ok = true;
  // The pending run must stay unbroken. If it starts at 100 and holds 20 bytes, a write at 120
  // extends it, but one at 500 sends it out first.
  if (!pending_.empty() && position_ != pendingStart_ + static_cast<int64_t>(pending_.size())) ok = Flush();
  if (length >= kBufferSize) {
    // Older pending bytes go out before the large block, which then bypasses the buffer.
    ok = Flush() && ok;
    ok = writeThrough(static_cast<const char*>(data), length, position_) && ok;
  } else {
    if (pending_.empty()) pendingStart_ = position_;
    pending_.append(static_cast<const char*>(data), length);
    if (pending_.size() >= kBufferSize) ok = Flush() && ok;
  }
  // The position moves by the full length even if writing failed; the result and the kept error
  // tell of the failure.
  position_ += static_cast<int64_t>(length);
  return ok;
}

// No system call is made, and a position past the end is allowed. Negative values become 0.
void BinaryStream::SetPosition(int64_t position) { position_ = std::max<int64_t>(position, 0); }

int64_t BinaryStream::Length() {
  if (fd_ < 0) return 0;
  int64_t length = 0;
  struct stat info {};
  if (fstat(fd_, &info) == 0) {
    // A block device reports a size of 0 through fstat, so the kernel is asked for its capacity.
    if (S_ISBLK(info.st_mode)) {
      uint64_t bytes = 0;
      if (ioctl(fd_, BLKGETSIZE64, &bytes) == 0) length = static_cast<int64_t>(bytes);
    } else {
      length = info.st_size;
    }
  }
  // Pending bytes count as written: a file of 1000 bytes with 50 pending at 990 has length 1040.
  if (!pending_.empty()) length = std::max(length, pendingStart_ + static_cast<int64_t>(pending_.size()));
  knownLength_ = length;
  // Read-ahead bytes past a new, shorter end are gone from the file.
  if (cacheStart_ + static_cast<int64_t>(cache_.size()) > length)
    cache_.resize(static_cast<size_t>(std::max<int64_t>(length - cacheStart_, 0)));
  return length;
}

bool BinaryStream::SetLength(int64_t length) {
  if (fd_ < 0 || !writable_) {
    setError(FileError::Permission);
    return false;
  }
  // Pending bytes must land before the cut; written afterwards, they could make the file longer
  // again.
  bool ok = Flush();
  cache_.clear();
  if (ftruncate(fd_, std::max<int64_t>(length, 0)) != 0) {
    setError(FileError::FromErrno(errno));
    return false;
  }
  knownLength_ = std::max<int64_t>(length, 0);
  return ok;
}

bool BinaryStream::EndOfFile() {
  if (fd_ < 0) return true;
  // Answers from the last known length while the position is below it. On reaching it the real
  // length is asked for, so a file that has grown is noticed.
  if (position_ < knownLength_) return false;
  return position_ >= Length();
}

// Closing a second time does nothing and returns true.
bool BinaryStream::Close() {
  if (fd_ < 0) return true;
  bool ok = Flush();
  // On Linux the descriptor is released even when close is interrupted, so EINTR is no failure and
  // close must not be repeated.
  if (close(fd_) != 0 && errno != EINTR) {
    setError(FileError::FromErrno(errno));
    ok = false;
  }
  fd_ = -1;
  cache_.clear();
  return ok;
}

int BinaryStream::LastErrorCode() {
  // Sends out buffered writes first, so that an error still waiting in them is part of the answer.
  Flush();
  return error_;
}
