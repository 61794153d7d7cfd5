// Whether a file's bytes are in the page cache, told without reading them.
#include "tools/common/PageCache.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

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

}  // namespace
