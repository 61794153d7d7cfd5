// Reading a failing source: a stand-in device in a file whose reads fail
// where the test says, counted read by read.
#include "tools/common/RescueReader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "tests/support/TempFolder.h"
#include "tools/common/PageCache.h"

namespace {

constexpr uint64_t kSector = 512;

struct FailingFile {
  testsupport::TempFolder dir;
  std::string path = dir / "disk.img";
  std::string bytes;
  int fd = -1;
  std::set<uint64_t> bad;  // sectors
  bool dead = false;
  uint64_t failed = 0;
  uint64_t reads = 0;
  explicit FailingFile(size_t size) : bytes(size, '\0') {
    std::mt19937 rng(5);
    for (auto& c : bytes) c = static_cast<char>(rng() | 1);
    int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_EQ(::write(out, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(out);
    fd = ::open(path.c_str(), O_RDONLY);
  }
  ~FailingFile() { ::close(fd); }
  toolio::RescueReader::ReadCall call() {
    return [this](int f, void* buf, size_t n, off_t off) -> ssize_t {
      ++reads;
      auto first = bad.lower_bound(uint64_t(off) / kSector);
      if (dead || (first != bad.end() && *first * kSector < uint64_t(off) + n)) {
        ++failed;
        errno = EIO;
        return -1;
      }
      return ::pread(f, buf, n, off);
    };
  }
};

// Every good byte comes back, bad sectors as zeros, counted exactly, and a
// bad sector costs about one failed read besides the one that met it.
TEST(RescueReader, BadSectorsCostFewFailedReadsAndAreCountedExactly) {
  FailingFile disk(16 << 20);
  for (uint64_t s : {0ull, 2047ull, 5000ull, 9000ull, 12287ull}) disk.bad.insert(s);  // alone, at block edges
  for (uint64_t s = 20000; s < 20064; ++s) disk.bad.insert(s);                        // a run of 64
  for (uint64_t s = 25000; s < 25300; ++s) disk.bad.insert(s);                        // a long run
  toolio::RescueReader reader(disk.fd, "disk", disk.bytes.size(), kSector);
  reader.setReadCall(disk.call());
  std::string got(disk.bytes.size(), '\x7f');
  for (uint64_t at = 0; at < got.size(); at += 1 << 20)
    ASSERT_EQ(reader.read(at, got.data() + at, 1 << 20), size_t(1 << 20));
  EXPECT_TRUE(reader.lost().empty()) << reader.lost();
  std::string want = disk.bytes;
  for (uint64_t s : disk.bad) want.replace(s * kSector, kSector, kSector, '\0');
  EXPECT_TRUE(got == want);
  EXPECT_EQ(reader.unreadableBlocks(), disk.bad.size());
  EXPECT_EQ(reader.unreadableBlocksIn(0, 4096, 4096), 1u);
  EXPECT_LE(disk.failed, 2 * 5 + 64 * 6 / 5 + 300) << "failed reads";

  // Known bad sectors are not read again.
  const uint64_t before = disk.failed;
  reader.read(5000 * kSector - 100, got.data(), 1000);
  EXPECT_EQ(disk.failed, before);
}

// Sector by sector each isolated bad sector fails once besides the read that
// met it; by halves the search takes far fewer reads. Both count exactly.
TEST(RescueReader, AFailedPieceIsSearchedBySectorOrByHalves) {
  using Search = toolio::RescueReader::Search;
  for (Search search : {Search::BySector, Search::ByHalves}) {
    SCOPED_TRACE(search == Search::BySector ? "by sector" : "by halves");
    FailingFile disk(8 << 20);
    const std::set<uint64_t> isolated{100, 2047, 4096, 7000, 9999, 15000};
    disk.bad = isolated;
    for (uint64_t s = 12000; s < 12033; ++s) disk.bad.insert(s);
    toolio::RescueReader::Settings settings;
    settings.search = search;
    toolio::RescueReader reader(disk.fd, "disk", disk.bytes.size(), kSector, settings);
    reader.setReadCall(disk.call());
    // Aligned blocks, as the scanner reads: each goes straight into its place.
    std::unique_ptr<char, decltype(&std::free)> got(static_cast<char*>(std::aligned_alloc(4096, disk.bytes.size())),
                                                    &std::free);
    for (uint64_t at = 0; at < disk.bytes.size(); at += 256 << 10)
      ASSERT_EQ(reader.read(at, got.get() + at, 256 << 10), size_t(256 << 10));
    std::string want = disk.bytes;
    for (uint64_t s : disk.bad) want.replace(s * kSector, kSector, kSector, '\0');
    EXPECT_TRUE(std::string(got.get(), disk.bytes.size()) == want);
    EXPECT_EQ(reader.unreadableBlocks(), disk.bad.size());
    const uint64_t spots = isolated.size() + 1;
    if (search == Search::BySector)
      EXPECT_LE(disk.failed, 2 * spots + 33) << "failed reads";
    else
      EXPECT_LE(disk.reads, 32 + spots * (2 * 10 + 2) + 33) << "reads";
  }
}

TEST(RescueReader, ADeviceThatStopsAnsweringIsLostNotABadArea) {
  FailingFile disk(96 << 20);
  toolio::RescueReader reader(disk.fd, "/dev/sdz", disk.bytes.size(), kSector);
  reader.setReadCall(disk.call());
  std::string got(1 << 20, '\0');
  ASSERT_EQ(reader.read(0, got.data(), got.size()), got.size());
  disk.dead = true;
  uint64_t at = 1 << 20;
  while (reader.lost().empty() && at < disk.bytes.size()) {
    const size_t n = reader.read(at, got.data(), got.size());
    at += n ? n : kSector;
  }
  EXPECT_EQ(reader.lost().rfind("/dev/sdz stopped answering", 0), 0u) << reader.lost();
  EXPECT_LT(disk.failed, 64u) << "a sector that read before tells a dead device from a bad area";
  EXPECT_EQ(reader.unreadableBlocks(), 0u) << "the reads of a dead device are no bad blocks";
  EXPECT_EQ(reader.read(0, got.data(), got.size()), 0u) << "nothing more is read";
}

TEST(RescueReader, ASourceThatShrinksIsLost) {
  FailingFile disk(4 << 20);
  toolio::RescueReader reader(disk.fd, "image", disk.bytes.size(), kSector);
  ASSERT_EQ(::truncate(disk.path.c_str(), 1 << 20), 0);
  std::string got(4 << 20, '\0');
  EXPECT_EQ(reader.read(0, got.data(), got.size()), size_t(1 << 20));
  EXPECT_EQ(reader.lost(), "image shrank from 4194304 to 1048576 bytes while it was read (at byte 1048576)");
}

// Bytes read through the page cache elsewhere (ahead, on another thread)
// count as the reader's own read of them, and are taken only where it would
// have read them in one cached read itself: not over a known bad sector, not
// in the careful stretch after an error, not past the end.
TEST(RescueReader, BytesReadElsewhereAreTakenOnlyWhereItWouldHaveReadThemInOneGo) {
  FailingFile disk(16 << 20);
  disk.bad.insert(2048);  // the sector at 1 MiB
  toolio::RescueReader reader(disk.fd, "disk", disk.bytes.size(), kSector);
  reader.setReadCall(disk.call());
  std::string got(256 << 10, '\0');
  ASSERT_EQ(reader.read(1 << 20, got.data(), got.size()), got.size());
  ASSERT_EQ(reader.unreadableBlocks(), 1u);
  const uint64_t read = reader.bytesRead(), reads = disk.reads;
  struct Case {
    uint64_t off;
    size_t n;
    bool taken;
    const char* where;
  };
  for (const Case& c :
       {Case{(1 << 20) - 4096, 8192, false, "over the known bad sector, near the error"},
        Case{2 << 20, 256 << 10, false, "in the careful stretch after the error"},
        Case{12 << 20, 256 << 10, true, "well past the error"}, Case{(16 << 20) - 4096, 8192, false, "past the end"}})
    EXPECT_EQ(reader.tookRead(c.off, c.n), c.taken) << c.where;
  EXPECT_EQ(reader.bytesRead(), read + (256 << 10));
  EXPECT_EQ(disk.reads, reads) << "the device is not read for it";
  // Reads go on as before around it.
  ASSERT_EQ(reader.read(13 << 20, got.data(), got.size()), got.size());
  EXPECT_TRUE(got == disk.bytes.substr(13 << 20, got.size()));
  EXPECT_EQ(reader.unreadableBlocks(), 1u);
}

// A read made ahead around the page cache, elsewhere, is asked for only where
// the reader would read the bytes so itself, and what came of it is the
// reader's own: a failed one is searched as the reader's own failed piece,
// without being made again.
TEST(RescueReader, AReadMadeAheadIsAskedForWhereItWouldReadSoAndHandedOverAsItsOwn) {
  constexpr uint64_t kBlock = 256 << 10;
  FailingFile disk(16 << 20);
  const uint64_t bad = (3 << 20) / kSector + 100;  // in the block at 3 MiB
  disk.bad.insert(bad);
  ASSERT_EQ(::fdatasync(disk.fd), 0);
  ::posix_fadvise(disk.fd, 0, 0, POSIX_FADV_DONTNEED);
  if (toolio::PageCacheShare(disk.fd, 0, disk.bytes.size()) != toolio::CacheShare::None)
    GTEST_SKIP() << "this file system keeps the file in the page cache";
  std::string cached(1 << 20, '\0');
  ASSERT_EQ(::pread(disk.fd, cached.data(), cached.size(), 12 << 20), static_cast<ssize_t>(cached.size()));
  toolio::RescueReader reader(disk.fd, "disk", disk.bytes.size(), kSector);
  reader.setReadCall(disk.call());
  if (!reader.readsAroundCache(0, kBlock)) GTEST_SKIP() << "no reads around the page cache here";
  EXPECT_FALSE(reader.readsAroundCache(12 << 20, kBlock)) << "what the cache holds is read through it";
  EXPECT_FALSE(reader.readsAroundCache(100, kBlock)) << "not on sector bounds";
  EXPECT_FALSE(reader.readsAroundCache(disk.bytes.size() - 4096, kBlock)) << "past the end";

  reader.readFailed(3 << 20, kBlock, EIO);
  EXPECT_EQ(reader.failedReads(), 1u);
  EXPECT_EQ(disk.reads, 0u);
  std::string got(kBlock, '\x7f');
  ASSERT_EQ(reader.read(3 << 20, got.data(), got.size()), got.size());
  std::string want = disk.bytes.substr(3 << 20, kBlock);
  want.replace((bad - (3 << 20) / kSector) * kSector, kSector, kSector, '\0');
  EXPECT_TRUE(got == want);
  EXPECT_EQ(disk.failed, 1u) << "only the bad sector itself failed: the failed piece was not read again";
  EXPECT_EQ(reader.unreadableBlocks(), 1u);
  EXPECT_FALSE(reader.readsAroundCache((3 << 20) + kBlock, kBlock)) << "in the careful stretch after the error";
  EXPECT_TRUE(reader.readsAroundCache(14 << 20, kBlock)) << "well past the error";
  EXPECT_TRUE(reader.tookRead(14 << 20, kBlock));
  EXPECT_EQ(reader.bytesRead(), kBlock - kSector + kBlock);

  reader.readFailed(15 << 20, kBlock, ENXIO);
  EXPECT_EQ(reader.lost().rfind("disk is no longer readable", 0), 0u) << reader.lost();
  EXPECT_FALSE(reader.readsAroundCache(0, kBlock)) << "nothing more is read once lost";
}

// What the page cache holds is read from there and the rest around it,
// however far ahead the cache is asked about at once: a stretch dropped from
// the middle of a cached file is read around the cache, and only that one.
TEST(RescueReader, ReadsThroughThePageCacheExactlyWhereItHoldsTheBytes) {
  FailingFile disk(16 << 20);
  // Whole large pages of the cache, which it drops only whole.
  const uint64_t droppedFrom = 4 << 20, droppedTo = 8 << 20;
  ASSERT_EQ(::fdatasync(disk.fd), 0);
  ::posix_fadvise(disk.fd, 0, 0, POSIX_FADV_RANDOM);  // no read-ahead fills the stretch again
  ::posix_fadvise(disk.fd, static_cast<off_t>(droppedFrom), static_cast<off_t>(droppedTo - droppedFrom),
                  POSIX_FADV_DONTNEED);
  if (!toolio::InPageCache(disk.fd, 0, droppedFrom) || !toolio::InPageCache(disk.fd, droppedTo, disk.bytes.size()) ||
      toolio::InPageCache(disk.fd, droppedFrom, droppedFrom + 4096))
    GTEST_SKIP() << "this file system does not show the page cache as the test needs it";
  toolio::RescueReader reader(disk.fd, "disk", disk.bytes.size(), kSector);
  std::vector<std::pair<uint64_t, uint64_t>> around;  // reads that went around the cache
  reader.setReadCall([&](int f, void* buf, size_t n, off_t off) -> ssize_t {
    if (f != disk.fd) around.emplace_back(static_cast<uint64_t>(off), static_cast<uint64_t>(off) + n);
    return ::pread(f, buf, n, off);
  });
  std::string got(disk.bytes.size(), '\0');
  // From 1 MiB on and then the first MiB, so the stretches asked about at
  // once take in part of the dropped one.
  for (uint64_t i = 4; i < got.size() / (256 << 10) + 4; ++i) {
    const uint64_t at = i % (got.size() / (256 << 10)) * (256 << 10);
    ASSERT_EQ(reader.read(at, got.data() + at, 256 << 10), size_t(256 << 10));
  }
  EXPECT_TRUE(got == disk.bytes);
  if (around.empty()) GTEST_SKIP() << "no reads around the page cache here";
  // A page the system let go of meanwhile was rightly read around the cache.
  if (!toolio::InPageCache(disk.fd, 0, droppedFrom) || !toolio::InPageCache(disk.fd, droppedTo, disk.bytes.size()))
    GTEST_SKIP() << "the system dropped more of the file from its cache while the test read it";
  uint64_t covered = 0;
  for (const auto& [from, to] : around) {
    EXPECT_LT(from, droppedTo) << "read around the cache at " << from << " though the cache held it";
    EXPECT_GT(to, droppedFrom) << "read around the cache at " << from << " though the cache held it";
    covered += std::min(to, droppedTo) - std::max(from, droppedFrom);
  }
  EXPECT_EQ(covered, droppedTo - droppedFrom) << "the dropped stretch is read around the cache, each byte once";
}

}  // namespace
