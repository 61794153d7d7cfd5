#include "tools/gleanwell/Extractor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include "tools/common/PageCache.h"
#include "tools/common/SourceFile.h"

Extractor::Extractor(Events events, ReadFunction read)
    : events_(std::move(events)), read_(std::move(read)), lastReport_(std::chrono::steady_clock::now()) {}

Extractor::~Extractor() = default;

// One reader per source, so what it learnt of the bad sectors serves every
// file that follows from it.
toolio::RescueReader& Extractor::readerFor(int source, const std::string& name) {
  if (!reader_ || readerFd_ != source || readerName_ != name) {
    // A salvage asks the device again at every run's first bad sector: a
    // disk that died is told after a failed read or two, not sixteen.
    toolio::RescueReader::Settings settings;
    settings.askAfterBadSectors = 1;
    reader_ =
        std::make_unique<toolio::RescueReader>(source, name, toolio::SourceSize(source), kDefaultBlockSize, settings);
    if (read_) reader_->setReadCall(read_);
    readerFd_ = source;
    readerName_ = name;
  }
  return *reader_;
}

// The device stopped answering: what was copied is reported, then why.
Extractor::Result Extractor::lost(const toolio::RescueReader& reader, uint64_t bytes) {
  report(bytes, true);
  if (events_.fatal) events_.fatal(reader.lost());
  return Result::Lost;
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
  lastFileBad_ = 0;
  if (start > UINT64_MAX - length) {
    if (events_.fatal)
      events_.fatal("the range " + std::to_string(start) + "," + std::to_string(length) + " is too large");
    return Result::Failed;
  }
  toolio::RescueReader& reader = readerFor(source, sourceName);
  buffer_.resize(kChunkBytes);
  ::posix_fadvise(source, static_cast<off_t>(start), static_cast<off_t>(length), POSIX_FADV_SEQUENTIAL);

  const uint64_t end = start + length;
  const uint64_t badBefore = badBlocks_;
  uint64_t pos = start;
  while (pos < end) {
    // Chunks end on multiples of the chunk size, so they stay aligned to the device's blocks.
    const uint64_t want = std::min(end, (pos / kChunkBytes + 1) * kChunkBytes) - pos;
    // While the source reads well, the kernel moves the bytes its cache holds
    // into the output without a copy through here (a third faster); the rest
    // of a chunk it could not move goes the careful way. Only what the cache
    // holds: a read through it from a disk that fails is retried there block
    // by block, hundreds of failed reads before the first error comes back.
    size_t sent = 0;
    if (direct_ && !read_ && reader.unreadableBlocks() == 0 && toolio::InPageCache(source, pos, pos + want)) {
      int failure = 0;
      while (sent < want) {
        off_t at = static_cast<off_t>(pos + sent);
        const ssize_t n = ::sendfile(output, source, &at, static_cast<size_t>(want - sent));
        if (n > 0) {
          sent += static_cast<size_t>(n);
          continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
          report(sent, true);
          if (events_.diskFull) events_.diskFull();
          return Result::DiskFull;
        }
        // Not possible between these two files, or a read that failed (a
        // failing disk is read only the careful way from then on), or the
        // source's end: the reader below tells which.
        if (n < 0) {
          direct_ = false;
          failure = errno;
        }
        break;
      }
      // What the kernel copied read well: the reader knows a sector to ask
      // again when a read fails.
      if (sent > 0) reader.tookRead(pos, sent);
      if (toolio::IsMediaError(failure) && !reader.stillAnswering()) return lost(reader, sent);
    }
    size_t got = sent < want ? reader.read(pos + sent, buffer_.data(), static_cast<size_t>(want - sent)) : 0;
    // Unreadable bytes are bad blocks only once the device has answered
    // after them; a device that no longer does is gone, and the zeros in
    // place of what it could not read are not written.
    bool gone = !reader.lost().empty();
    if (!gone) {
      if (const auto bad = reader.firstUnreadable(pos + sent, pos + sent + got); bad && !reader.stillAnswering()) {
        got = static_cast<size_t>(*bad - (pos + sent));
        gone = true;
      }
    }
    for (size_t done = 0; done < got;) {
      ssize_t n = ::write(output, buffer_.data() + done, got - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 || n == 0) {
        int e = n < 0 ? errno : ENOSPC;
        report(sent + done, true);
        if (e == ENOSPC || e == EDQUOT || e == EFBIG) {
          if (events_.diskFull) events_.diskFull();
          return Result::DiskFull;
        }
        if (events_.fatal) events_.fatal(std::string("cannot write the output file: ") + std::strerror(e));
        return Result::Failed;
      }
      done += static_cast<size_t>(n);
    }
    if (gone) return lost(reader, sent + got);
    report(sent + got, false);
    pos += sent + got;
    lastFileBad_ = reader.unreadableBlocksIn(start, pos, bs);
    if (badBefore + lastFileBad_ != badBlocks_) {
      badBlocks_ = badBefore + lastFileBad_;
      if (events_.badBlock) events_.badBlock(badBlocks_);
    }
    if (sent + got < want) {
      report(0, true);
      if (events_.fatal) events_.fatal(toolio::SourceEndsText(sourceName, pos, end));
      return Result::Failed;
    }
  }
  report(0, true);
  return Result::Copied;
}
