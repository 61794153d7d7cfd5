#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "tools/gleanwell/Extractor.h"

namespace fs = std::filesystem;

namespace {

struct Recorded {
  uint64_t progress = 0;
  std::vector<uint64_t> badCounts;
  int diskFull = 0;
  std::vector<std::string> fatal;
};

Extractor::Events recordInto(Recorded& r) {
  return {[&r](uint64_t n) { r.progress += n; }, [&r](uint64_t c) { r.badCounts.push_back(c); }, [&r] { ++r.diskFull; },
          [&r](const std::string& t) { r.fatal.push_back(t); }};
}

std::string readAll(int fd) {
  std::string s;
  lseek(fd, 0, SEEK_SET);
  char buf[65536];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, n);
  return s;
}

}  // namespace

// A device whose blocks 3 and 700 (of 4096 bytes) cannot be read: the
// salvaged file has zeros there and the right bytes everywhere else.
TEST(Extractor, BadBlocksBecomeZerosAndAreCounted) {
  const uint64_t bs = 4096;
  std::string disk(3 << 20, '\0');
  std::mt19937 rng(9);
  for (auto& c : disk) c = static_cast<char>(rng() | 1);  // no zero bytes, so zeros show the bad blocks
  auto path = fs::temp_directory_path() / ("lq-extract-" + std::to_string(getpid()));
  std::ofstream(path, std::ios::binary) << disk;
  int source = open(path.c_str(), O_RDONLY);
  ASSERT_GE(source, 0);
  const std::set<uint64_t> bad = {3, 700};
  int calls = 0;
  auto faultyRead = [&](int fd, void* buf, size_t count, off_t offset) -> ssize_t {
    ++calls;
    for (uint64_t b : bad)
      if (uint64_t(offset) < (b + 1) * bs && b * bs < uint64_t(offset) + count) {
        errno = EIO;
        return -1;
      }
    return pread(fd, buf, count, offset);
  };

  Recorded r;
  Extractor extractor(recordInto(r), faultyRead);
  const uint64_t start = 5000, length = 3000000;
  int out = fileno(tmpfile());
  ASSERT_EQ(extractor.copy(source, "disk", start, length, bs, out), Extractor::Result::Copied);
  std::string got = readAll(out);
  ASSERT_EQ(got.size(), length);
  for (uint64_t i = 0; i < length; ++i) {
    uint64_t block = (start + i) / bs;
    char want = bad.count(block) ? '\0' : disk[start + i];
    if (got[i] != want) {
      ADD_FAILURE() << "byte " << start + i << " in block " << block;
      break;
    }
  }
  EXPECT_EQ(r.badCounts, (std::vector<uint64_t>{1, 2}));
  EXPECT_EQ(r.progress, length);
  EXPECT_TRUE(r.fatal.empty());

  // The count runs on over later files.
  int out2 = fileno(tmpfile());
  ASSERT_EQ(extractor.copy(source, "disk", 3 * bs + 10, 20, bs, out2), Extractor::Result::Copied);
  EXPECT_TRUE(readAll(out2) == std::string(20, '\0'));
  EXPECT_EQ(r.badCounts.back(), 3u);
  EXPECT_EQ(extractor.badBlocks(), 3u);
  close(source);
  fs::remove(path);
}

TEST(Extractor, ASourceThatIsGoneEndsTheFile) {
  auto path = fs::temp_directory_path() / ("lq-extract-gone-" + std::to_string(getpid()));
  std::ofstream(path, std::ios::binary) << std::string(2 << 20, 'x');
  int source = open(path.c_str(), O_RDONLY);
  ASSERT_GE(source, 0);
  // Readable up to 1 MiB, then the device disappears.
  auto vanishing = [](int fd, void* buf, size_t count, off_t offset) -> ssize_t {
    if (offset + static_cast<off_t>(count) > (1 << 20)) {
      errno = ENODEV;
      return -1;
    }
    return pread(fd, buf, count, offset);
  };
  Recorded r;
  Extractor extractor(recordInto(r), vanishing);
  int out = fileno(tmpfile());
  EXPECT_EQ(extractor.copy(source, "/dev/sdz", 0, 2 << 20, 4096, out), Extractor::Result::Lost);
  ASSERT_EQ(r.fatal.size(), 1u);
  EXPECT_EQ(r.fatal[0].rfind("/dev/sdz is no longer readable", 0), 0u) << r.fatal[0];
  EXPECT_TRUE(r.badCounts.empty()) << "not counted as bad blocks";
  EXPECT_TRUE(readAll(out) == std::string(1 << 20, 'x')) << "what was read before stays";
  EXPECT_EQ(r.progress, 1u << 20);
  close(source);
  fs::remove(path);
}

// A device that dies (every read failing from some moment on, with the media
// error a dying disk gives) is told as lost after a few failed reads, not
// read to the end of the file sector by sector, whether the file is large or
// smaller than the reader's own run of bad sectors; what it read before stays
// and its failures are not bad blocks.
TEST(Extractor, ADeviceThatDiesIsLostWithinAFewFailedReads) {
  auto path = fs::temp_directory_path() / ("lq-extract-dies-" + std::to_string(getpid()));
  std::ofstream(path, std::ios::binary) << std::string(4 << 20, 'x');
  int source = open(path.c_str(), O_RDONLY);
  ASSERT_GE(source, 0);
  struct Case {
    const char* what;
    uint64_t start, length;
  } cases[] = {{"a large file", 1 << 20, 2 << 20}, {"a file of four sectors", 1 << 20, 2048}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool dead = false;
    int failed = 0;
    auto dying = [&](int fd, void* buf, size_t count, off_t offset) -> ssize_t {
      if (dead) {
        ++failed;
        errno = EIO;
        return -1;
      }
      return pread(fd, buf, count, offset);
    };
    Recorded r;
    Extractor extractor(recordInto(r), dying);
    int out = fileno(tmpfile());
    ASSERT_EQ(extractor.copy(source, "/dev/sdz", 0, 4096, 512, out), Extractor::Result::Copied);
    dead = true;
    int out2 = fileno(tmpfile());
    EXPECT_EQ(extractor.copy(source, "/dev/sdz", c.start, c.length, 512, out2), Extractor::Result::Lost);
    ASSERT_EQ(r.fatal.size(), 1u);
    EXPECT_NE(r.fatal[0].find("/dev/sdz stopped answering"), std::string::npos) << r.fatal[0];
    EXPECT_LE(failed, 3)
        << "failed reads before the device was told lost: the piece, its first sector, the sector asked again";
    EXPECT_TRUE(r.badCounts.empty()) << "a dead device's failures are no bad blocks";
    EXPECT_EQ(readAll(out2), "") << "no zeros for what could not be read";
  }
  close(source);
  fs::remove(path);
}

// Only media errors are bad blocks. Any other read error says the source is
// not what it should be (a folder, a wrong descriptor), and copying zeros for
// it would report a ruined file as salvaged: nothing more is read of it.
TEST(Extractor, ReadErrorsOtherThanMediaErrorsAreFatal) {
  for (int error : {EISDIR, EINVAL, EBADF, EACCES}) {
    SCOPED_TRACE(std::strerror(error));
    auto failing = [error](int, void*, size_t, off_t) -> ssize_t {
      errno = error;
      return -1;
    };
    Recorded r;
    Extractor extractor(recordInto(r), failing);
    int out = fileno(tmpfile());
    EXPECT_EQ(extractor.copy(-1, "/srv/folder", 0, 10000, 512, out), Extractor::Result::Lost);
    EXPECT_TRUE(r.badCounts.empty());
    ASSERT_EQ(r.fatal.size(), 1u);
    EXPECT_EQ(r.fatal[0], std::string("cannot read /srv/folder at byte 0: ") + std::strerror(error));
    EXPECT_EQ(readAll(out), "");
  }
}

// A source that reads well is copied by the kernel straight into the output;
// an output it cannot copy into that way (one opened for appending) gets the
// same bytes the careful way, and a source that ends early keeps what exists
// and says so. Ranges that cross the chunks, exact bytes and progress each time.
TEST(Extractor, AHealthySourceIsCopiedExactlyIntoAnyOutput) {
  std::string disk(3 << 20, '\0');
  std::mt19937 rng(11);
  for (auto& c : disk) c = static_cast<char>(rng());
  auto path = fs::temp_directory_path() / ("lq-extract-whole-" + std::to_string(getpid()));
  std::ofstream(path, std::ios::binary) << disk;
  int source = open(path.c_str(), O_RDONLY);
  ASSERT_GE(source, 0);
  struct Case {
    const char* what;
    int flags;
    uint64_t start, length;
  };
  const Case cases[] = {
      {"plain output", O_RDWR, 1000, 2500000},
      {"output for appending", O_RDWR | O_APPEND, 1000, 2500000},
      {"source ends inside the range", O_RDWR, (3 << 20) - 5000, 9000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto outPath = fs::temp_directory_path() / ("lq-extract-out-" + std::to_string(getpid()));
    int out = open(outPath.c_str(), c.flags | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(out, 0);
    Recorded r;
    Extractor extractor(recordInto(r));
    const uint64_t exists = std::min<uint64_t>(c.length, disk.size() - c.start);
    const auto result = extractor.copy(source, "disk", c.start, c.length, 512, out);
    EXPECT_EQ(result, exists == c.length ? Extractor::Result::Copied : Extractor::Result::Failed);
    EXPECT_EQ(r.fatal.size(), exists == c.length ? 0u : 1u);
    EXPECT_TRUE(readAll(out) == disk.substr(c.start, exists));
    EXPECT_EQ(r.progress, exists);
    close(out);
    fs::remove(outPath);
  }
  close(source);
  fs::remove(path);
}
