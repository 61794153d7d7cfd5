#include "tools/gleanwell/Extractor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "tools/common/SourceFile.h"

Extractor::Extractor(Events events, ReadFunction read)
    : events_(std::move(events)),
      read_(read ? std::move(read) : ReadFunction([](int fd, void* buf, size_t count, off_t offset) {
        return ::pread(fd, buf, count, offset);
      })),
      lastReport_(std::chrono::steady_clock::now()) {}

// Reads count bytes at offset; *got is short only at the end of the source.
bool Extractor::readBlock(int source, uint8_t* buf, uint64_t offset, size_t count, size_t* got, int* error) {
  *got = 0;
  while (*got < count) {
    ssize_t n = read_(source, buf + *got, count - *got, static_cast<off_t>(offset + *got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = errno;
      return false;
    }
    if (n == 0) break;
    *got += static_cast<size_t>(n);
  }
  return true;
}

void Extractor::report(uint64_t bytes, bool force) {
  unreported_ += bytes;
  auto now = std::chrono::steady_clock::now();
  if (unreported_ > 0 && (force || now - lastReport_ >= std::chrono::seconds(1))) {
    if (events_.progress) events_.progress(unreported_);
    unreported_ = 0;
    lastReport_ = now;
  }
}

Extractor::Result Extractor::copy(int source, const std::string& sourceName, uint64_t start, uint64_t length,
                                  uint64_t blockSize, int output) {
  const uint64_t bs = blockSize ? blockSize : kDefaultBlockSize;
  const uint64_t chunk = std::max<uint64_t>(bs, kChunkBytes / bs * bs);
  if (start > UINT64_MAX - length) {
    if (events_.fatal)
      events_.fatal("the range " + std::to_string(start) + "," + std::to_string(length) + " is too large");
    return Result::Failed;
  }
  buffer_.resize(chunk);
  ::posix_fadvise(source, static_cast<off_t>(start), static_cast<off_t>(length), POSIX_FADV_SEQUENTIAL);

  const uint64_t end = start + length;
  uint64_t pos = start;
  uint64_t window = start - start % bs;
  while (pos < end) {
    const uint64_t wanted = std::min(end, window + chunk) - window;  // bytes of this window we need
    const size_t readLength = static_cast<size_t>((wanted + bs - 1) / bs * bs);
    size_t got = 0;
    int error = 0, failed = 0;
    uint64_t failedAt = 0;
    if (!readBlock(source, buffer_.data(), window, readLength, &got, &error)) {
      // Something in this chunk is unreadable: take it block by block.
      got = 0;
      for (uint64_t at = 0; at < readLength; at += bs) {
        size_t blockGot = 0;
        if (readBlock(source, buffer_.data() + at, window + at, static_cast<size_t>(bs), &blockGot, &error)) {
          got = static_cast<size_t>(at) + blockGot;
          if (blockGot < bs) break;  // end of the source
        } else if (toolio::IsMediaError(error)) {
          std::memset(buffer_.data() + at, 0, static_cast<size_t>(bs));
          got = static_cast<size_t>(at + bs);
          ++badBlocks_;
          if (events_.badBlock) events_.badBlock(badBlocks_);
        } else {
          // The device went away, or the source is not something to copy
          // from: no block after this one will read either.
          got = static_cast<size_t>(at);
          failed = error;
          failedAt = window + at;
          break;
        }
      }
    }
    const size_t from = static_cast<size_t>(pos - window);
    const size_t usable = std::min<size_t>(got, static_cast<size_t>(wanted));
    const size_t count = usable > from ? usable - from : 0;
    for (size_t done = 0; done < count;) {
      ssize_t n = ::write(output, buffer_.data() + from + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 || n == 0) {
        int e = n < 0 ? errno : ENOSPC;
        report(done, true);
        if (e == ENOSPC || e == EDQUOT || e == EFBIG) {
          if (events_.diskFull) events_.diskFull();
          return Result::DiskFull;
        }
        if (events_.fatal) events_.fatal(std::string("cannot write the output file: ") + std::strerror(e));
        return Result::Failed;
      }
      done += static_cast<size_t>(n);
    }
    report(count, false);
    pos += count;
    if (failed) {
      report(0, true);
      const bool gone = failed == ENODEV || failed == ENXIO || failed == ENOMEDIUM;
      if (events_.fatal)
        events_.fatal(gone ? sourceName + " is no longer readable: " + std::strerror(failed)
                           : "cannot read " + sourceName + " at byte " + std::to_string(failedAt) + ": " +
                                 std::strerror(failed));
      return Result::Failed;
    }
    if (usable < wanted) {
      report(0, true);
      if (events_.fatal) events_.fatal(toolio::SourceEndsText(sourceName, window + got, end));
      return Result::Failed;
    }
    window += readLength;
  }
  report(0, true);
  return Result::Copied;
}
