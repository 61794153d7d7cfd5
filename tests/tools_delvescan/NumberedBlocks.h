#pragma once

// What the read-ahead and reads-in-flight tests read: a file whose every
// block holds its own index, and block buffers to read it into.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/tools_delvescan/ScanSupport.h"
#include "tools/common/PageCache.h"
#include "tools/delvescan/io/ReadAhead.h"

namespace delvescan::testing {

// A file whose every block is filled with its own index, so a block's bytes
// tell which block they are; `extra` bytes of a last, partial block follow.
struct NumberedBlocks {
  TempDir dir;
  std::string path = dir / "blocks.bin";
  size_t block;
  uint64_t count;
  int fd = -1;
  NumberedBlocks(size_t blockBytes, uint64_t n, uint64_t extra = 0) : block(blockBytes), count(n) {
    int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<uint32_t> words(block / 4);
    for (uint64_t i = 0; i < n; ++i) {
      std::fill(words.begin(), words.end(), static_cast<uint32_t>(i));
      EXPECT_EQ(::write(out, words.data(), block), static_cast<ssize_t>(block));
    }
    EXPECT_EQ(::write(out, words.data(), extra), static_cast<ssize_t>(extra));
    ::close(out);
    fd = ::open(path.c_str(), O_RDONLY);
  }
  ~NumberedBlocks() { ::close(fd); }
  NumberedBlocks(const NumberedBlocks&) = delete;
  NumberedBlocks& operator=(const NumberedBlocks&) = delete;
  uint64_t size() const { return count * block; }
  bool cached() const { return toolio::InPageCache(fd, 0, size()); }
  // Which block the buffer holds whole; UINT64_MAX when it holds no one block.
  uint64_t held(const BlockBuffer& b) const {
    uint32_t first;
    std::memcpy(&first, b.data, 4);
    for (size_t at = 0; at < block; at += 4)
      if (std::memcmp(b.data + at, &first, 4) != 0) return UINT64_MAX;
    return first;
  }
};

// Block buffers, page-aligned so reads around the page cache can use them:
// `slots` for the caller, `spares` for the reader to trade.
struct BlockBuffers {
  std::unique_ptr<uint8_t, decltype(&std::free)> memory{nullptr, &std::free};
  std::vector<BlockBuffer> slots, spares;
  BlockBuffers(size_t blockBytes, size_t slotCount, size_t spareCount) {
    memory.reset(static_cast<uint8_t*>(std::aligned_alloc(4096, (slotCount + spareCount) * blockBytes)));
    for (size_t i = 0; i < slotCount + spareCount; ++i)
      (i < slotCount ? slots : spares).push_back(BlockBuffer{memory.get() + i * blockBytes});
  }
};

}  // namespace delvescan::testing
