// The rescue reader against a plain model of a failing device, at random:
// maps of bad sectors (none, alone, in runs, in runs at the edges of blocks,
// pages and the chunks of a careful stretch, long runs that are skipped) read
// in random pieces, and in the scanner's blocks with the reads made ahead
// elsewhere handed over. Whatever the map and the reads, the bytes are the
// device's with zeros over its bad sectors, the bad sectors are counted
// exactly, and a read reads each good sector once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/TempFolder.h"
#include "tools/common/RescueReader.h"

namespace {

using toolio::RescueReader;

constexpr uint64_t kSector = 512;
constexpr uint64_t kPage = 4096;
constexpr uint64_t kBlock = 256 << 10;  // the scanner's reads
constexpr uint64_t KiB = 1024, MiB = 1024 * KiB;

// A failing device whose bytes and bad sectors the test chose. The file
// behind it is there for what the reader asks of the system (its page cache,
// a second descriptor around it), but every read is answered from memory as
// a disk answers: around the page cache a read that meets a bad sector fails
// whole; through it the kernel delivers the pages in front of the first bad
// one, and fails when there are none. It counts each sector's good reads
// while the test reads one piece.
class ModelDisk {
 public:
  ModelDisk(int fd, uint64_t size, std::vector<bool> bad, std::mt19937_64& rng)
      : fd_(fd), size_(size), bad_(std::move(bad)), bytes_(size, '\0'), readsNow_(bad_.size(), 0) {
    // No zero byte: zeros stand for bad sectors.
    for (size_t i = 0; i < bytes_.size(); i += 8) {
      const uint64_t word = rng() | 0x0101010101010101ull;
      std::memcpy(bytes_.data() + i, &word, std::min<size_t>(8, bytes_.size() - i));
    }
  }

  RescueReader::ReadCall call() {
    return [this](int f, void* buf, size_t n, off_t off) { return answer(f != fd_, buf, n, uint64_t(off), true); };
  }
  // Answers a read, the reader's own or one made elsewhere (ahead of it):
  // counted as a read of the piece in hand when `ours`.
  ssize_t answer(bool around, void* buf, size_t n, uint64_t off, bool ours) {
    if (around && (off % kSector || n % kSector || reinterpret_cast<uintptr_t>(buf) % kSector)) {
      ADD_FAILURE() << "a read around the page cache off sector bounds: " << n << " bytes at " << off;
      errno = EINVAL;
      return -1;
    }
    if (off >= size_) return 0;
    const uint64_t end = std::min<uint64_t>(off + n, size_);
    uint64_t to = end;
    for (uint64_t s = off / kSector; s * kSector < end; ++s)
      if (bad_[s]) {
        to = around ? off : std::max(off, std::max(off, s * kSector) / kPage * kPage);
        break;
      }
    if (to == off) {
      if (ours) failed(around, off, n);
      errno = EIO;
      return -1;
    }
    std::memcpy(buf, bytes_.data() + off, to - off);
    if (ours) readWell(off, to, n);
    lastFailed_ = false;
    return static_cast<ssize_t>(to - off);
  }

  // The piece the test reads now: reads of good sectors outside it, or of
  // one twice, are faults but for the reader's question whether the device
  // still answers (one sector that read before, read again right after a
  // failed read).
  void beginPiece(uint64_t off, uint64_t n) {
    pieceFrom_ = off / kSector;
    pieceTo_ = n ? (off + n - 1) / kSector + 1 : pieceFrom_;
    std::fill(readsNow_.begin(), readsNow_.end(), 0);
  }
  // A read made elsewhere that the reader took as its own read of the piece.
  void readElsewhereTaken(uint64_t off, size_t n) { readWell(off, std::min<uint64_t>(off + n, size_), n); }
  // What the model says: the device's bytes, zeros over bad sectors.
  std::string expected(uint64_t off, uint64_t n) const {
    std::string want = bytes_.substr(off, n);
    for (uint64_t s = off / kSector; s * kSector < off + n; ++s)
      if (bad_[s]) {
        const uint64_t a = std::max(off, s * kSector), b = std::min(off + n, (s + 1) * kSector);
        std::memset(want.data() + (a - off), 0, b - a);
      }
    return want;
  }
  bool bad(uint64_t s) const { return bad_[s]; }

  uint64_t failedReads = 0;
  uint64_t questions = 0;  // sectors read again to ask whether the device still answers
  std::vector<std::string> faults;

 private:
  // A failed read tells where a bad sector lies: the same read again, the
  // same way, tells nothing more. (Through the page cache it tells only the
  // page: a read around the cache of the same bytes then narrows it.)
  void failed(bool around, uint64_t off, size_t n) {
    ++failedReads;
    lastFailed_ = true;
    if (!failedOnce_.insert({around, off, n}).second)
      faults.push_back("the failed read of " + std::to_string(n) + " bytes at " + std::to_string(off) + " made again");
  }
  void readWell(uint64_t off, uint64_t to, size_t n) {
    for (uint64_t s = off / kSector; s * kSector < to; ++s) {
      const bool again = readsNow_[s]++ > 0, outside = s < pieceFrom_ || s >= pieceTo_;
      if (!again && !outside) continue;
      if (n == kSector && lastFailed_)
        ++questions;
      else
        faults.push_back("sector " + std::to_string(s) + (again ? " read twice" : " read outside the piece") +
                         " (a read of " + std::to_string(n) + " bytes at " + std::to_string(off) + ")");
    }
  }

  const int fd_;
  const uint64_t size_;
  const std::vector<bool> bad_;
  std::string bytes_;
  std::vector<uint32_t> readsNow_;
  uint64_t pieceFrom_ = 0, pieceTo_ = 0;
  bool lastFailed_ = false;
  std::set<std::tuple<bool, uint64_t, size_t>> failedOnce_;
};

// A random map of bad sectors. A long run (one the reader skips over) has
// clean sectors after it for twice its length and more: the reader gives up
// the good sectors of a stretch it skipped between two bad ones, which the
// plain model does not follow.
std::vector<bool> RandomMap(uint64_t sectors, std::mt19937_64& rng, std::string* shown) {
  std::vector<bool> bad(sectors, false);
  std::ostringstream out;
  auto mark = [&](uint64_t from, uint64_t count) {
    from = std::min(from, sectors);
    count = std::min(count, sectors - from);
    std::fill(bad.begin() + static_cast<long>(from), bad.begin() + static_cast<long>(from + count), true);
    if (count) out << " " << from << "+" << count;
  };
  const uint64_t edges[] = {kPage / kSector, RescueReader::kChunkBytes / kSector, kBlock / kSector};
  const int features = static_cast<int>(rng() % 7);
  for (int i = 0; i < features; ++i) {
    const uint64_t at = rng() % sectors;
    switch (rng() % 5) {
      case 0:  // alone
        mark(at, 1);
        break;
      case 1:  // a short run
        mark(at, 2 + rng() % 40);
        break;
      case 2: {  // a run that ends at, starts at or crosses the edge of a page, a chunk or a block
        const uint64_t edge = edges[rng() % 3];
        const uint64_t e = at / edge * edge, len = 1 + rng() % 24;
        const uint64_t where = rng() % 3;
        mark(where == 0 ? (e > len ? e - len : 0) : where == 1 ? e : (e > len / 2 ? e - len / 2 : 0), len);
        break;
      }
      case 3:  // a run of about the length after which the reader skips
        mark(at, RescueReader::kSkipAfterBytes / kSector - 4 + rng() % 8);
        break;
      default:  // a long run
        mark(at, 150 + rng() % 900);
        break;
    }
  }
  // Clean sectors after each long run.
  for (uint64_t s = 0; s < sectors;) {
    if (!bad[s]) {
      ++s;
      continue;
    }
    uint64_t e = s;
    while (e < sectors && bad[e]) ++e;
    if (e - s >= RescueReader::kSkipAfterBytes / kSector) {
      const uint64_t clean = std::min(sectors, e + 2 * (e - s) + kBlock / kSector);
      std::fill(bad.begin() + static_cast<long>(e), bad.begin() + static_cast<long>(clean), false);
      e = clean;
    }
    s = e;
  }
  *shown = out.str().empty() ? " none" : out.str();
  return bad;
}

// A buffer for one piece, aligned for reads around the page cache or not.
struct Buffer {
  std::unique_ptr<char, decltype(&std::free)> memory{nullptr, &std::free};
  char* data = nullptr;
  Buffer(size_t n, size_t misalign) {
    memory.reset(static_cast<char*>(std::aligned_alloc(kPage, (n + misalign + kPage) / kPage * kPage)));
    data = memory.get() + misalign;
    std::memset(data, 0x7f, n);
  }
};

// Seeded cases: a device of 1 to 6 MiB (at times not whole sectors), a
// random map, the page cache holding none, all or some of it, either search,
// and pieces read until the end with jumps ahead and back. The first piece
// that departs from the model stops the test with its case.
TEST(RescueReaderAtRandom, BadSectorsAndReadsMatchAPlainModel) {
  testsupport::TempFolder dir;
  const std::string path = dir / "disk.img";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  uint64_t handedOver = 0, failedOver = 0, questions = 0, skipped = 0;
  constexpr int kCases = 300;
  for (int c = 0; c < kCases; ++c) {
    std::mt19937_64 rng(4600 + c);
    const uint64_t size = (1 + rng() % 6) * MiB + (rng() % 4 == 0 ? rng() % (64 * KiB) : 0);
    std::string shown;
    std::vector<bool> bad = RandomMap((size + kSector - 1) / kSector, rng, &shown);
    ModelDisk disk(fd, size, bad, rng);

    // The page cache holds none of the device, all of it, or some pages: what
    // it holds is read through it, the rest around it.
    ASSERT_EQ(::ftruncate(fd, 0), 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    const int cache = static_cast<int>(rng() % 3);
    const std::string zeros(kBlock, '\0');
    for (uint64_t at = 0; cache != 0 && at < size; at += kBlock) {
      if (cache == 1 || rng() % 2) {
        ASSERT_GT(::pwrite(fd, zeros.data(), std::min(kBlock, size - at), static_cast<off_t>(at)), 0);
      }
    }

    RescueReader::Settings settings;
    settings.search = rng() % 2 ? RescueReader::Search::BySector : RescueReader::Search::ByHalves;
    settings.askAfterBadSectors = uint64_t{4} << (rng() % 3 * 2);
    RescueReader reader(fd, "disk", size, kSector, settings);
    reader.setReadCall(disk.call());
    // The scanner's way (whole blocks, some read ahead elsewhere and handed
    // over) or pieces of any size at any offset.
    const bool blocks = rng() % 2;
    std::ostringstream trace;
    trace << "case " << c << ": " << size << " bytes, cache " << cache << ", "
          << (settings.search == RescueReader::Search::BySector ? "by sector" : "by halves") << ", ask after "
          << settings.askAfterBadSectors << ", " << (blocks ? "blocks" : "pieces") << ", bad sectors" << shown;
    SCOPED_TRACE(trace.str());

    std::set<uint64_t> badSeen;  // bad sectors of the pieces read so far
    uint64_t off = 0;
    for (int piece = 0; off < size && piece < 400; ++piece) {
      uint64_t n;
      if (blocks) {
        off = off / kBlock * kBlock;
        n = kBlock;
      } else {
        n = rng() % 3 == 0 ? 1 + rng() % 2048 : 1 + rng() % (300 * KiB);
        if (rng() % 2) n = (n + kSector - 1) / kSector * kSector;
      }
      const uint64_t want = std::min(n, size - off);
      Buffer buffer(n, blocks || rng() % 2 ? 0 : 1 + rng() % (kSector - 1));
      disk.beginPiece(off, want);
      for (uint64_t s = off / kSector; s * kSector < off + want; ++s)
        if (disk.bad(s)) badSeen.insert(s);

      // A read ahead through the page cache on another thread, or one around
      // it in flight, handed over where the reader would have made it.
      bool taken = false;
      const int ahead = static_cast<int>(rng() % 3);
      if (ahead == 1 && want == n && reader.readsAroundCache(off, n)) {
        Buffer inFlight(n, 0);
        if (disk.answer(true, inFlight.data, n, off, true) == static_cast<ssize_t>(n)) {
          EXPECT_TRUE(reader.tookRead(off, n)) << "a read it asked for: " << n << " bytes at " << off;
          std::memcpy(buffer.data, inFlight.data, n);
          taken = true;
          ++handedOver;
        } else {
          reader.readFailed(off, n, EIO);
          ++failedOver;
        }
      } else if (ahead == 2) {
        Buffer readAhead(n, 0);
        if (disk.answer(false, readAhead.data, n, off, false) == static_cast<ssize_t>(n) && reader.tookRead(off, n)) {
          disk.readElsewhereTaken(off, n);
          std::memcpy(buffer.data, readAhead.data, n);
          taken = true;
          ++handedOver;
        }
      }
      const size_t got = taken ? want : reader.read(off, buffer.data, n);
      ASSERT_EQ(got, want) << "the piece of " << n << " bytes at " << off << (reader.lost().empty() ? "" : ": ")
                           << reader.lost();
      ASSERT_TRUE(std::string(buffer.data, got) == disk.expected(off, got))
          << "the bytes of the piece of " << n << " bytes at " << off;
      ASSERT_EQ(reader.unreadableBlocks(), badSeen.size()) << "after the piece of " << n << " bytes at " << off;
      ASSERT_TRUE(disk.faults.empty()) << disk.faults.front() << ", in the piece of " << n << " bytes at " << off;

      // On, mostly straight, at times a jump ahead or back.
      off += got;
      const int move = static_cast<int>(rng() % 10);
      if (move == 0) off += rng() % (512 * KiB);
      if (move == 1) off = rng() % size;
    }
    questions += disk.questions;
    if (disk.failedReads < badSeen.size()) ++skipped;
  }
  ::close(fd);
  // The test's reach, for whoever changes it.
  std::cout << kCases << " cases: " << handedOver << " reads handed over, " << failedOver
            << " failed reads handed over, " << questions << " sectors read again to ask whether the device answers, "
            << skipped << " cases that skipped bad sectors unread\n";
}

}  // namespace
