#include "tools/common/RescueReader.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "tools/common/PageCache.h"
#include "tools/common/SourceFile.h"

namespace toolio {

namespace {

uint64_t AlignDown(uint64_t v, uint64_t a) { return v / a * a; }
uint64_t AlignUp(uint64_t v, uint64_t a) { return (v + a - 1) / a * a; }

bool Gone(int error) { return error == ENODEV || error == ENXIO || error == ENOMEDIUM; }

}  // namespace

RescueReader::RescueReader(int fd, std::string name, std::optional<uint64_t> size, uint64_t countUnit,
                           Settings settings)
    : fd_(fd), name_(std::move(name)), size_(size), countUnit_(countUnit ? countUnit : 512), settings_(settings) {
  struct stat st {};
  int logical = 0;
  if (::fstat(fd_, &st) == 0 && S_ISBLK(st.st_mode) && ::ioctl(fd_, BLKSSZGET, &logical) == 0 && logical > 0)
    sector_ = static_cast<uint64_t>(logical);
  void* p = nullptr;
  if (::posix_memalign(&p, std::max<uint64_t>(PageBytes(), sector_), std::max(kBufferBytes, sector_)) != 0)
    throw std::bad_alloc();
  buffer_ = static_cast<uint8_t*>(p);
}

RescueReader::~RescueReader() {
  std::free(buffer_);
  if (directFd_ >= 0) ::close(directFd_);
}

int RescueReader::directFd() {
  if (!directTried_) {
    directTried_ = true;
    // The same open file again, not the path: nothing can be swapped in between.
    std::string self = "/proc/self/fd/" + std::to_string(fd_);
    directFd_ = fd_ < 0 ? -1 : ::open(self.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC | O_NOCTTY);
  }
  return directFd_ >= 0 ? directFd_ : fd_;
}

void RescueReader::lose(std::string what) {
  if (lost_.empty()) lost_ = std::move(what);
  held_.clear();
}

RescueReader::Result RescueReader::call(bool direct, void* buf, size_t count, uint64_t off) {
  int fd = direct ? directFd() : fd_;
  for (;;) {
    const auto began = std::chrono::steady_clock::now();
    ssize_t r =
        call_ ? call_(fd, buf, count, static_cast<off_t>(off)) : ::pread(fd, buf, count, static_cast<off_t>(off));
    if (r < 0 && errno == EINTR) continue;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    if (r > 0) {
      bytesRead_ += static_cast<uint64_t>(r);
      if (count == sector_) sectorCost_.add(seconds);
      return {Outcome::Read, static_cast<size_t>(r)};
    }
    if (r == 0) return {Outcome::Ended, 0};
    const int error = errno;
    if (fd == directFd_ && fd != fd_ && error == EINVAL) {
      // No reads around the page cache here: the retries go through it.
      ::close(directFd_);
      directFd_ = -1;
      fd = fd_;
      continue;
    }
    return failed(error, count, off, seconds);
  }
}

RescueReader::Result RescueReader::failed(int error, size_t count, uint64_t off, std::optional<double> seconds) {
  ++failedReads_;
  if (seconds) failureCost_.add(*seconds);
  if (IsMediaError(error)) {
    carefulUntil_ = std::max(carefulUntil_, off + count + kCarefulBytes);
    return {Outcome::Failed, 0};
  }
  lose(Gone(error)
           ? name_ + " is no longer readable: " + std::strerror(error) + " (at byte " + std::to_string(off) + ")"
           : "cannot read " + name_ + " at byte " + std::to_string(off) + ": " + std::strerror(error));
  return {Outcome::Lost, 0};
}

void RescueReader::markBad(uint64_t from, uint64_t to) {
  if (size_) to = std::min(to, std::max(from, *size_));
  if (from >= to) return;
  unreadable_.add(from, to);
  held_.emplace_back(from, to);
}

// Bad sectors count once the device has answered after them: a device that
// stops answering fails every read, and those failures are no bad blocks.
void RescueReader::confirmHeld() {
  uint64_t fresh = 0;
  for (const auto& [from, to] : held_) fresh += unreadableUnits_.add(from / countUnit_, (to - 1) / countUnit_ + 1);
  held_.clear();
  if (fresh) {
    unreadableBlocks_ += fresh;
    if (onUnreadable) onUnreadable(unreadableBlocks_);
  }
}

void RescueReader::sourceEnds(uint64_t at) {
  ended_ = true;
  if (!size_ || at >= *size_) return;  // the end of the source, where it always was
  auto now = SourceSize(fd_);
  if (now && *now < *size_)
    lose(name_ + " shrank from " + std::to_string(*size_) + " to " + std::to_string(*now) +
         " bytes while it was read (at byte " + std::to_string(at) + ")");
  else
    lose(name_ + " ended at byte " + std::to_string(at) + ", before its size of " + std::to_string(*size_) + " bytes");
}

// A long run of bad sectors is either a bad area or a device that is gone;
// a sector that read well before tells them apart.
bool RescueReader::stillAnswers() {
  if (!lastGood_ || *lastGood_ >= run_.from) return true;
  Result r = call(true, buffer_, sector_, *lastGood_);
  if (r.outcome == Outcome::Read) {
    confirmHeld();
    return true;
  }
  if (r.outcome == Outcome::Failed)
    lose(name_ + " stopped answering: byte " + std::to_string(*lastGood_) +
         ", which read before, no longer reads, and nothing from byte " + std::to_string(run_.from) + " on reads");
  if (r.outcome == Outcome::Ended) sourceEnds(*lastGood_);
  return false;
}

bool RescueReader::stillAnswering() {
  if (!lost_.empty()) return false;
  const uint64_t probe = lastGood_.value_or(0);
  const Result r = call(true, buffer_, sector_, probe);
  if (r.outcome == Outcome::Read) {
    if (!lastGood_) lastGood_ = probe;
    return true;
  }
  if (r.outcome == Outcome::Failed)
    lose(lastGood_
             ? name_ + " stopped answering: byte " + std::to_string(probe) + ", which read before, no longer reads"
             : name_ + " does not answer: not even its first sector reads");
  if (r.outcome == Outcome::Ended) sourceEnds(probe);
  return lost_.empty();
}

void RescueReader::readWell(uint64_t lastSector) {
  lastGood_ = lastSector;
  run_.on = false;
  confirmHeld();
}

RescueReader::Outcome RescueReader::sector(uint64_t s, uint8_t* into) {
  Result r = call(true, into, sector_, s);
  if (r.outcome == Outcome::Read) {
    // The good sector behind a run of bad ones ends the search: what follows
    // is read in pieces again.
    if (run_.on) searchUntil_ = std::min(searchUntil_, s + sector_);
    readWell(s);
    return Outcome::Read;
  }
  if (r.outcome != Outcome::Failed) return r.outcome;
  badSector(s);
  return Outcome::Failed;
}

void RescueReader::badSector(uint64_t s) {
  markBad(s, s + sector_);
  badWithin_ = 0;
  // The sector behind a bad one is read on its own as well: bad sectors come in runs.
  searchUntil_ = std::max(searchUntil_, s + 2 * sector_);
  if (run_.on && run_.to == s)
    run_.to = s + sector_;
  else
    run_ = {true, s, s + sector_, 0};
  if (run_.bytes() >= settings_.deadRunBytes) {
    lose(name_ + " stopped answering: no sector from byte " + std::to_string(run_.from) + " to byte " +
         std::to_string(run_.to) + " could be read");
  } else if (uint64_t sectors = run_.bytes() / sector_;
             sectors >= settings_.askAfterBadSectors && (sectors & (sectors - 1)) == 0) {
    stillAnswers();  // at 16, 32, 64, ... bad sectors in a row: one good read each while the device answers
  }
}

void RescueReader::Cost::add(double seconds) {
  mean = samples ? mean + (seconds - mean) / static_cast<double>(std::min<uint64_t>(samples + 1, 64)) : seconds;
  ++samples;
}

// A failed read is worth saving while it costs more than a few good ones:
// then a failed piece is searched sector by sector, each bad sector failing
// once. A source that fails as fast as it reads is searched by halves, in
// far fewer reads.
bool RescueReader::byHalves() const {
  switch (settings_.search) {
    case Search::BySector:
      return false;
    case Search::ByHalves:
      return true;
    case Search::ByCost:
      break;
  }
  return failureCost_.samples > 0 && sectorCost_.samples >= 8 && failureCost_.mean <= 4 * sectorCost_.mean;
}

size_t RescueReader::searchSector(uint64_t pos, uint64_t stop, uint8_t* dst) {
  const uint64_t a = AlignDown(pos, sector_);
  switch (sector(a, buffer_)) {
    case Outcome::Read: {
      // A partial sector at the end of the source counts as read.
      size_t take = static_cast<size_t>(std::min(a + sector_, stop) - pos);
      std::memcpy(dst, buffer_ + (pos - a), take);
      return take;
    }
    case Outcome::Ended:
      sourceEnds(pos);
      return 0;
    default:
      return 0;  // a bad sector is now known and delivered as zeros
  }
}

// Whether [pos, stop) is in the page cache, asked for the stretch ahead at
// once. A page dropped between the question and its read is read through
// the cache from the device, as one dropped right after a question about it
// alone would be: a read that fails there is searched as any other. A page
// the cache took in meanwhile is read around it, which costs a device read
// and no more.
bool RescueReader::inPageCache(uint64_t pos, uint64_t stop) {
  if (cached_.holds(pos, stop)) return true;
  if (bare_.holds(pos, stop)) return false;
  const bool uneven = uneven_.holds(pos, stop);
  const uint64_t ahead = std::min(size_.value_or(stop), pos + kCacheLookAheadBytes);
  if (!uneven && ahead > stop) {
    switch (PageCacheShare(fd_, pos, ahead)) {
      case CacheShare::All:
        cached_ = {pos, ahead};
        return true;
      case CacheShare::None:
        bare_ = {pos, ahead};
        return false;
      case CacheShare::Part:
        uneven_ = {pos, ahead};
        break;
    }
  }
  return InPageCache(fd_, pos, stop);
}

size_t RescueReader::piece(uint64_t pos, uint64_t stop, uint8_t* dst, uint64_t limit) {
  // What the page cache holds already is taken from there: no device read.
  const bool direct = directFd() != fd_ && !(pos >= carefulUntil_ && inPageCache(pos, stop));
  const uint64_t a = direct ? AlignDown(pos, sector_) : pos;
  uint64_t b = std::min(a + limit, stop);
  if (direct) b = AlignUp(b, sector_);
  // Around the page cache the read must be aligned: straight into the
  // caller's buffer when it is, else through ours.
  const bool straight =
      !direct || (a == pos && b <= stop && reinterpret_cast<uintptr_t>(dst) % std::max<uint64_t>(sector_, 512) == 0);
  if (!straight) b = std::min(b, a + kBufferBytes);
  uint8_t* into = straight ? dst : buffer_;
  Result r = call(direct, into, static_cast<size_t>(b - a), a);
  switch (r.outcome) {
    case Outcome::Read: {
      const uint64_t readTo = a + r.bytes;
      if (readTo <= pos) {
        sourceEnds(readTo);
        return 0;
      }
      readWell(AlignDown(readTo - 1, sector_));
      // A short read through the page cache stops in front of a page it
      // could not fill: that page is searched sector by sector.
      if (!direct && readTo < b) {
        carefulUntil_ = std::max(carefulUntil_, readTo + kCarefulBytes);
        searchUntil_ = AlignUp(readTo + 1, PageBytes());
      }
      const size_t take = static_cast<size_t>(std::min(readTo, stop) - pos);
      if (!straight) std::memcpy(dst, buffer_ + (pos - a), take);
      return take;
    }
    case Outcome::Failed:
      // A sector read alone that failed is the bad one: not read again.
      if (direct && b - a == sector_) {
        badSector(a);
        return 0;
      }
      // Around the page cache the bad sector may lie anywhere in the piece;
      // through it, the kernel has already read up to the first bad page.
      searchUntil_ = direct ? b : AlignUp(pos + 1, PageBytes());
      badWithin_ = searchUntil_;
      return 0;
    case Outcome::Ended:
      sourceEnds(pos);
      return 0;
    case Outcome::Lost:
      return 0;
  }
  return 0;
}

size_t RescueReader::skip(uint64_t pos, uint64_t stop, uint8_t* dst) {
  if (pos != run_.to) {  // the reader moved elsewhere: a new start
    run_.on = false;
    return 0;
  }
  switch (sector(pos, buffer_)) {
    case Outcome::Read: {
      size_t take = static_cast<size_t>(std::min(pos + sector_, stop) - pos);
      std::memcpy(dst, buffer_, take);
      if (skipped_.any()) comeBack();
      return take;
    }
    case Outcome::Failed:
      break;
    case Outcome::Ended:
      sourceEnds(pos);
      return 0;
    case Outcome::Lost:
      return 0;
  }
  if (!lost_.empty()) return 0;
  // Still bad: leave a growing stretch untried behind this sector.
  run_.step = run_.step ? std::min(run_.step * 2, kMaxStepBytes) : kSkipAfterBytes;
  const uint64_t from = pos + sector_;
  const uint64_t to = std::min(AlignDown(stop, sector_), from + run_.step);
  if (to <= from) return 0;
  if (skipped_.any()) markBad(skipped_.from, skipped_.to);  // behind a bad probe: not to come back to
  std::memset(dst, 0, static_cast<size_t>(to - pos));
  skipped_ = {from, to, dst + sector_};
  run_.to = to;
  if (run_.bytes() >= settings_.deadRunBytes)
    lose(name_ + " stopped answering: no sector from byte " + std::to_string(run_.from) + " to byte " +
         std::to_string(run_.to) + " could be read");
  return 0;
}

// The sector after an untried stretch read well: read the stretch backwards
// from there to its first bad sector; only what lies in front of that stays
// unread.
void RescueReader::comeBack() {
  uint64_t s = skipped_.to;
  while (s > skipped_.from) {
    Result r = call(true, buffer_, sector_, s - sector_);
    if (r.outcome != Outcome::Read) break;
    s -= sector_;
    std::memcpy(skipped_.dst + (s - skipped_.from), buffer_, static_cast<size_t>(sector_));
  }
  if (s > skipped_.from) markBad(skipped_.from, s);
  skipped_ = {};
}

// Whether read() would read [off, off + n) in one piece now: nothing is
// lost, searched, skipped or known bad there, and no careful stretch reads it
// in chunks.
bool RescueReader::readsWhole(uint64_t off, size_t n) const {
  if (!lost_.empty() || n == 0 || off > UINT64_MAX - n) return false;
  const uint64_t end = off + n;
  uint64_t a, b;
  return !((size_ && end > *size_) || off < carefulUntil_ || off < searchUntil_ || run_.skipping() ||
           unreadable_.firstOverlap(off, end, &a, &b));
}

// Not one sector alone: read() times such a read for the search's costs, and
// tookRead() leaves it to read().
bool RescueReader::readsAroundCache(uint64_t off, size_t n) {
  return readsWhole(off, n) && off % sector_ == 0 && n % sector_ == 0 && n != sector_ && directFd() != fd_ &&
         !inPageCache(off, off + n);
}

bool RescueReader::tookRead(uint64_t off, size_t n) {
  if (!readsWhole(off, n)) return false;
  if (n == sector_) return false;  // a one-sector read is timed for the search's costs: read() does that
  // What read() does around one piece that read well whole.
  ended_ = false;
  skipped_ = {};
  bytesRead_ += n;
  readWell(AlignDown(off + n - 1, sector_));
  return true;
}

void RescueReader::readFailed(uint64_t off, size_t n, int error) {
  if (!lost_.empty() || n == 0 || off > UINT64_MAX - n) return;
  if (failed(error, n, off, std::nullopt).outcome != Outcome::Failed) return;
  // What piece() does after a read around the cache failed: the bad sector
  // may lie anywhere in it.
  searchUntil_ = AlignUp(off + n, sector_);
  badWithin_ = searchUntil_;
}

size_t RescueReader::read(uint64_t off, void* out, size_t n) {
  auto* dst = static_cast<uint8_t*>(out);
  if (!lost_.empty() || n == 0) return 0;
  uint64_t end = off + std::min<uint64_t>(n, UINT64_MAX - off);
  if (size_) end = std::min(end, std::max(off, *size_));
  ended_ = false;
  skipped_ = {};
  uint64_t pos = off;
  while (pos < end && lost_.empty() && !ended_) {
    uint64_t a, b;
    bool known = unreadable_.firstOverlap(pos, end, &a, &b);
    if (known && a == pos) {  // never read again
      std::memset(dst + (pos - off), 0, static_cast<size_t>(b - pos));
      pos = b;
      continue;
    }
    const uint64_t stop = known ? a : end;
    size_t got;
    if (run_.skipping())
      got = skip(pos, stop, dst + (pos - off));
    else if (pos < searchUntil_ && byHalves() && badWithin_ > AlignDown(pos, sector_) + 2 * sector_)
      got = piece(pos, std::min(stop, badWithin_), dst + (pos - off),
                  std::max(sector_, AlignDown((badWithin_ - AlignDown(pos, sector_)) / 2, sector_)));
    else if (pos < searchUntil_)
      got = searchSector(pos, stop, dst + (pos - off));
    else
      got = piece(pos, stop, dst + (pos - off), pos < carefulUntil_ && !byHalves() ? kChunkBytes : stop - pos);
    if (got == 0 && skipped_.to > pos) pos = skipped_.to;  // past a skipped stretch
    pos += got;
  }
  // A stretch skipped up to the end of this read: its end tells whether the
  // run goes on past it.
  if (skipped_.any() && lost_.empty()) comeBack();
  if (skipped_.any()) markBad(skipped_.from, skipped_.to);
  skipped_ = {};
  if (lost_.empty()) confirmHeld();
  // A device that stopped answering delivers up to where its last run began.
  if (!lost_.empty() && run_.on && run_.from >= off) pos = std::min(pos, run_.from);
  return static_cast<size_t>(pos - off);
}

}  // namespace toolio
