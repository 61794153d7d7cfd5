#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/common/SpanSet.h"

// Reading a source that may be failing, the way rescue tools do. A failed
// read on a dying disk can cost seconds and wears it further, so the number
// of failed reads is what is kept small:
//
// - Reads go around the page cache (a second descriptor opened with
//   O_DIRECT, aligned to the device's logical block size) wherever the
//   system allows it: the kernel's read-ahead would meet bad sectors ahead of
//   the reader and its retry of a failed page would fail again, and a bad
//   sector costs its own bytes, not the cached page around it. What the page
//   cache holds already is taken from there. Healthy areas
//   are read in the caller's sizes; after a media error, in small chunks
//   until a stretch has read clean again.
// - A chunk that fails is searched for its bad sector forward one sector at a
//   time (good sectors are read once, the bad one fails once), or by halves
//   where failed reads cost no more than good ones, and what lies behind the
//   run of bad sectors is read in pieces again.
// - A long run of bad sectors is skipped with growing steps; when a read
//   past it succeeds, the tool comes back to the run's end from there.
// - Sectors already known to be unreadable are never read again.
//
// A device that stops answering is not a scan of bad blocks: a read error
// that means the device is gone (ENODEV, ENXIO, ENOMEDIUM), a size that
// shrank, a sector that read before and no longer does, or a run of
// unreadable sectors longer than deadRunBytes makes lost() say what
// happened, and nothing more is read. Bad sectors count only once the device
// has answered after them, so the failed reads of a dead device are not
// counted as bad blocks.
namespace toolio {

class RescueReader {
 public:
  // How a piece that failed is searched for its bad sectors: one sector at a
  // time (each bad sector fails once), by halves (fewer reads, more of them
  // failing), or by what a failed read costs against a good one.
  enum class Search { ByCost, BySector, ByHalves };
  struct Settings {
    Search search = Search::ByCost;
    // Unreadable bytes in a row after which the device counts as gone.
    uint64_t deadRunBytes = 64ull << 20;
    // At this many bad sectors in a row (a power of two) and at each
    // doubling, a sector that read before is read again: a device that no
    // longer answers is told then. Fewer cost a good read more per run.
    uint64_t askAfterBadSectors = 16;
  };

  // fd: the open source (not owned; also reopened once without the page
  // cache); name: for messages; size: the source's bytes when known;
  // countUnit: the block size in which unreadable bytes are counted.
  RescueReader(int fd, std::string name, std::optional<uint64_t> size, uint64_t countUnit, Settings settings);
  RescueReader(int fd, std::string name, std::optional<uint64_t> size, uint64_t countUnit)
      : RescueReader(fd, std::move(name), size, countUnit, Settings()) {}
  ~RescueReader();
  RescueReader(const RescueReader&) = delete;
  RescueReader& operator=(const RescueReader&) = delete;

  // Fills out with the n bytes at off and returns how many it delivered: all
  // n unless the source ends or is lost first. Unreadable sectors are
  // delivered as zeros.
  size_t read(uint64_t off, void* out, size_t n);

  // Whether read() would now read the n bytes at off from the device in one
  // read around the page cache: a healthy stretch the cache does not hold. A
  // caller may then read them so ahead of time, while it works on what it
  // has, and hand over what came of it: tookRead() or readFailed().
  bool readsAroundCache(uint64_t off, size_t n);

  // The n bytes at off were read well elsewhere (read ahead through the page
  // cache on another thread, or around it while the caller worked): counted
  // as this reader's own read of them, and true. False, with nothing
  // changed, where this reader would not have read them in one read (in a
  // careful stretch after an error, over a known bad sector, once lost): the
  // caller reads them with read().
  bool tookRead(uint64_t off, size_t n);

  // A read of the n bytes at off around the page cache, made ahead of time
  // elsewhere, failed with `error`: counted as this reader's own failed read,
  // with what follows from it (a device that is gone is lost), but not timed:
  // a read queued behind others says nothing of what a failed read costs.
  // Called right before read(off, ...), which then searches the bytes as it
  // searches a piece of its own that failed: the failed read is not made again.
  void readFailed(uint64_t off, size_t n, int error);

  // What happened once the device stopped answering; empty while it answers.
  const std::string& lost() const { return lost_; }
  // After a failed read: whether the device still answers, asked by reading
  // once more the sector that read well last (its first sector when none has
  // yet). False, with lost() saying what happened, once it does not.
  bool stillAnswering();
  // Blocks of countUnit bytes that hold an unreadable byte, over all reads.
  uint64_t unreadableBlocks() const { return unreadableBlocks_; }
  // The same, counted in [from, to) in blocks of unit bytes.
  uint64_t unreadableBlocksIn(uint64_t from, uint64_t to, uint64_t unit) const {
    return unreadable_.blocksTouched(from, to, unit);
  }
  // The first unreadable byte in [from, to), if any.
  std::optional<uint64_t> firstUnreadable(uint64_t from, uint64_t to) const {
    uint64_t a, b;
    if (!unreadable_.firstOverlap(from, to, &a, &b)) return std::nullopt;
    return a;
  }
  // Bytes the device delivered, and reads it failed.
  uint64_t bytesRead() const { return bytesRead_; }
  uint64_t failedReads() const { return failedReads_; }

  // Called with the new total whenever unreadableBlocks() grows.
  std::function<void(uint64_t)> onUnreadable;

  // Stands in for pread on both descriptors (tests).
  using ReadCall = std::function<ssize_t(int fd, void* buf, size_t count, off_t offset)>;
  void setReadCall(ReadCall call) { call_ = std::move(call); }

  // Reads are made in chunks of this size after an error, for this many
  // bytes after the last one: a failed chunk is searched sector by sector.
  static constexpr uint64_t kChunkBytes = 32 << 10;
  static constexpr uint64_t kCarefulBytes = 8 << 20;
  // Consecutive bad bytes read one sector at a time before skipping starts.
  static constexpr uint64_t kSkipAfterBytes = 64 << 10;
  static constexpr uint64_t kMaxStepBytes = 4 << 20;
  // The page cache is asked about this much ahead at once: reads come in
  // order, and one question per read would cost a call each.
  static constexpr uint64_t kCacheLookAheadBytes = 4 << 20;

 private:
  enum class Outcome { Read, Failed, Ended, Lost };
  struct Result {
    Outcome outcome;
    size_t bytes = 0;
  };

  Result call(bool direct, void* buf, size_t count, uint64_t off);
  // Counts a failed read of count bytes at off, and its time where known,
  // and what it means: Failed for a media error (a careful stretch follows),
  // else Lost.
  Result failed(int error, size_t count, uint64_t off, std::optional<double> seconds);
  // One read of up to `limit` bytes from pos, around the page cache where
  // the system allows it.
  size_t piece(uint64_t pos, uint64_t stop, uint8_t* dst, uint64_t limit);
  // One sector of a piece that failed, read on its own.
  size_t searchSector(uint64_t pos, uint64_t stop, uint8_t* dst);
  size_t skip(uint64_t pos, uint64_t stop, uint8_t* dst);
  void comeBack();
  // Reads one sector at s into the aligned buffer at `into`; records it
  // when bad. Read, Failed, Ended or Lost.
  Outcome sector(uint64_t s, uint8_t* into);
  // The sector at s failed when read alone: it is bad, and the current run
  // of bad sectors grows or a new one begins.
  void badSector(uint64_t s);
  bool byHalves() const;
  bool readsWhole(uint64_t off, size_t n) const;
  void markBad(uint64_t from, uint64_t to);
  void confirmHeld();
  // The device answered, up to the sector at lastSector: a run of bad
  // sectors ends there, and the bad sectors held before count now.
  void readWell(uint64_t lastSector);
  void sourceEnds(uint64_t at);
  bool stillAnswers();
  void lose(std::string what);
  int directFd();
  bool inPageCache(uint64_t pos, uint64_t stop);

  int fd_;
  int directFd_ = -1;
  bool directTried_ = false;
  std::string name_;
  std::optional<uint64_t> size_;
  uint64_t countUnit_;
  Settings settings_;
  uint64_t sector_ = 512;
  // Reads that cannot go straight into the caller's buffer go through this
  // one, aligned for reads around the page cache.
  static constexpr uint64_t kBufferBytes = 256 << 10;
  uint8_t* buffer_ = nullptr;
  ReadCall call_;

  SpanSet unreadable_;
  SpanSet unreadableUnits_;
  std::vector<std::pair<uint64_t, uint64_t>> held_;  // bad, not yet counted
  uint64_t unreadableBlocks_ = 0;
  uint64_t bytesRead_ = 0;
  uint64_t failedReads_ = 0;
  uint64_t carefulUntil_ = 0;
  uint64_t searchUntil_ = 0;  // search a failed piece up to here
  uint64_t badWithin_ = 0;    // a bad sector lies in front of here, not yet found
  // Seconds a failed read and a good one-sector read take, on average.
  struct Cost {
    double mean = 0;
    uint64_t samples = 0;
    void add(double seconds);
  };
  Cost failureCost_;
  Cost sectorCost_;
  bool ended_ = false;  // the source ended in the current read
  // The current run of bad sectors: its first byte and the byte after its
  // last (sectors failed alone and stretches skipped behind them), and the
  // step by which it is skipped.
  struct BadRun {
    bool on = false;
    uint64_t from = 0;
    uint64_t to = 0;
    uint64_t step = 0;
    uint64_t bytes() const { return to - from; }
    // Long enough to be skipped with growing steps, no longer searched.
    bool skipping() const { return on && bytes() >= kSkipAfterBytes; }
  };
  BadRun run_;
  // A stretch skipped in the current read: zeros in the caller's buffer at
  // dst, read backwards from its end once a sector past it reads (comeBack),
  // else given up as bad.
  struct Skipped {
    uint64_t from = 0;
    uint64_t to = 0;
    uint8_t* dst = nullptr;
    bool any() const { return to > from; }
  };
  Skipped skipped_;
  std::optional<uint64_t> lastGood_;  // a sector that read well
  // A stretch the page cache held whole when it was asked, one it held none
  // of, and one it held part of (there each read is asked about on its own).
  struct Span {
    uint64_t from = 0;
    uint64_t to = 0;
    bool holds(uint64_t a, uint64_t b) const { return a >= from && b <= to; }
  };
  Span cached_, bare_, uneven_;
  std::string lost_;
};

}  // namespace toolio
