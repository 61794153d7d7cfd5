// Whether a file's bytes are in the page cache, told without reading them.
#include "tools/common/PageCache.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "tests/support/SmallTmpfs.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(PageCache, WrittenBytesAreCachedAndDroppedOnesAreNot) {
  testsupport::TempFolder dir;
  const std::string path = dir / "file";
  const std::string bytes(1 << 20, 'x');
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  EXPECT_TRUE(toolio::InPageCache(fd, 4096, 65536 + 100));
  EXPECT_FALSE(toolio::InPageCache(fd, bytes.size(), bytes.size() + 4096)) << "past the end";
  ASSERT_EQ(::fsync(fd), 0);
  ASSERT_EQ(::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED), 0);
  // A file system that keeps its pages anyway (tmpfs) cannot show the drop.
  if (!toolio::InPageCache(fd, 0, bytes.size())) {
    char one;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);  // no read-ahead past the page
    ASSERT_EQ(::pread(fd, &one, 1, 0), 1);
    EXPECT_TRUE(toolio::InPageCache(fd, 0, 1));
    EXPECT_FALSE(toolio::InPageCache(fd, 0, bytes.size())) << "one page read, not all";
  }
  EXPECT_FALSE(toolio::InPageCache(-1, 0, 4096));
  ::close(fd);
}

int WriteFile(const std::string& path, size_t bytes) {
  const std::string text(bytes, 'x');
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (fd >= 0 && ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Where the system cannot read a file from the page cache alone (tmpfs), the
// read that takes only what the cache holds declines, every time: it never
// becomes a plain read, for that file or any other the process reads later.
TEST(PageCache, AReadOfTheCacheAloneDeclinesWhereTheSystemCannotMakeIt) {
  testsupport::TempFolder dir;
  testsupport::SmallTmpfs tmpfs(dir.folder(), "1m");
  if (!tmpfs.mounted()) GTEST_SKIP() << "no tmpfs of our own here: " << tmpfs.error();
  const int fd = WriteFile(dir / "file", 64 << 10);
  ASSERT_GE(fd, 0);
  char buffer[4096];
  const ssize_t got = toolio::ReadCachedOnly(fd, buffer, sizeof buffer, 0);
  if (got >= 0) {
    ::close(fd);
    GTEST_SKIP() << "this system reads tmpfs from the page cache alone";
  }
  EXPECT_EQ(errno, EOPNOTSUPP);
  EXPECT_EQ(toolio::ReadCachedOnly(fd, buffer, sizeof buffer, 4096), -1) << "declined again";
  EXPECT_FALSE(toolio::ReadsCachedOnly(fd, 0));
  ::close(fd);

  // A file elsewhere is still read from the cache alone, and what the cache
  // does not hold of it is not read.
  testsupport::TempFolder other;
  const int disk = WriteFile(other / "file", 1 << 20);
  ASSERT_GE(disk, 0);
  if (!toolio::ReadsCachedOnly(disk, 0)) {
    ::close(disk);
    GTEST_SKIP() << "the temporary folder is on a file system read only by waiting as well";
  }
  EXPECT_EQ(toolio::ReadCachedOnly(disk, buffer, sizeof buffer, 0), static_cast<ssize_t>(sizeof buffer));
  ASSERT_EQ(::fsync(disk), 0);
  ::posix_fadvise(disk, 0, 0, POSIX_FADV_DONTNEED);
  if (!toolio::InPageCache(disk, 0, 4096)) {
    EXPECT_EQ(toolio::ReadCachedOnly(disk, buffer, sizeof buffer, 0), -1);
    EXPECT_EQ(errno, EAGAIN) << "a page the cache lets go of is not read from the device";
  }
  ::close(disk);
}

}  // namespace
