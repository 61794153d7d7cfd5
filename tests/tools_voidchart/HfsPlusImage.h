#pragma once

// Builds small HFS+ images for the free-space tests. It writes only what a
// free-space mapper reads: the volume header (optionally inside an HFS
// wrapper), the allocation file's bits at the blocks its extents name, and,
// for an allocation file of more than eight extents, a one-leaf extents
// overflow B-tree. Catalog, attributes and journal are left out.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/ByteOrder.h"

namespace hfstest {

struct Extent {
  uint32_t start = 0, count = 0;
};

struct Layout {
  uint16_t signature = 0x482B;  // "H+"; 0x4858 "HX" for HFSX
  uint16_t version = 4;
  uint32_t blockSize = 4096;
  uint32_t totalBlocks = 0;
  std::vector<std::pair<uint32_t, uint32_t>> allocated;  // runs of blocks: start, count
  std::vector<Extent> bitmapExtents;                     // the allocation file, in order
  uint64_t allocationLogicalSize = 0;                    // 0: the bytes of its extents
  Extent extentsFile{};                                  // the overflow B-tree (2 nodes of 512 bytes)
  uint64_t wrapperOffset = 0;                            // non-zero: HFS wrapper, volume at this byte
  uint64_t imageSize = 0;                                // 0: just large enough
};

inline void putBe16(std::string& s, size_t at, uint32_t v) { base::WriteBe(s.data() + at, v, 2); }
inline void putBe32(std::string& s, size_t at, uint32_t v) { base::WriteBe(s.data() + at, v, 4); }
inline void putBe64(std::string& s, size_t at, uint64_t v) { base::WriteBe(s.data() + at, v, 8); }

inline std::string Build(const Layout& layout) {
  const uint64_t base = layout.wrapperOffset;
  const uint64_t volumeBytes = uint64_t{layout.totalBlocks} * layout.blockSize;
  std::string img(layout.imageSize ? layout.imageSize : base + volumeBytes, '\0');

  if (base) {
    // Master directory block of a wrapper with 512-byte allocation blocks that
    // start at sector 16 and hold the embedded volume.
    const size_t mdb = 1024;
    putBe16(img, mdb, 0x4244);
    putBe32(img, mdb + 20, 512);
    putBe16(img, mdb + 28, 16);
    putBe16(img, mdb + 124, 0x482B);
    putBe16(img, mdb + 126, static_cast<uint32_t>((base - 16 * 512) / 512));
    putBe16(img, mdb + 128, static_cast<uint32_t>(volumeBytes / 512));
  }

  std::vector<uint8_t> bits((layout.totalBlocks + 7) / 8, 0);
  uint32_t freeBlocks = layout.totalBlocks;
  for (auto [start, count] : layout.allocated)
    for (uint32_t b = start; b < start + count; ++b) {
      bits[b / 8] |= static_cast<uint8_t>(0x80 >> (b % 8));
      --freeBlocks;
    }

  const size_t vh = base + 1024;
  putBe16(img, vh, layout.signature);
  putBe16(img, vh + 2, layout.version);
  putBe32(img, vh + 40, layout.blockSize);
  putBe32(img, vh + 44, layout.totalBlocks);
  putBe32(img, vh + 48, freeBlocks);

  uint64_t forkBlocks = 0;
  for (auto e : layout.bitmapExtents) forkBlocks += e.count;
  putBe64(img, vh + 112, layout.allocationLogicalSize ? layout.allocationLogicalSize : forkBlocks * layout.blockSize);
  putBe32(img, vh + 124, static_cast<uint32_t>(forkBlocks));
  for (size_t i = 0; i < layout.bitmapExtents.size() && i < 8; ++i) {
    putBe32(img, vh + 128 + i * 8, layout.bitmapExtents[i].start);
    putBe32(img, vh + 132 + i * 8, layout.bitmapExtents[i].count);
  }

  // The bits, laid along the extents in order.
  size_t written = 0;
  for (auto e : layout.bitmapExtents) {
    for (uint64_t k = 0; k < uint64_t{e.count} * layout.blockSize && written < bits.size(); ++k, ++written) {
      uint64_t at = base + uint64_t{e.start} * layout.blockSize + k;
      if (at < img.size()) img[at] = static_cast<char>(bits[written]);
    }
  }

  if (layout.bitmapExtents.size() > 8) {
    const uint32_t nodeSize = 512;
    putBe64(img, vh + 192, 2 * nodeSize);
    putBe32(img, vh + 204, layout.extentsFile.count);
    putBe32(img, vh + 208, layout.extentsFile.start);
    putBe32(img, vh + 212, layout.extentsFile.count);
    const size_t tree = base + uint64_t{layout.extentsFile.start} * layout.blockSize;
    // Node 0: header node; its header record names node 1 as the only leaf.
    img[tree + 8] = 1;  // kind: header
    putBe16(img, tree + 10, 3);
    putBe16(img, tree + 14, 1);  // depth
    putBe32(img, tree + 16, 1);  // root
    putBe32(img, tree + 20, 1);  // leaf records
    putBe32(img, tree + 24, 1);  // first leaf
    putBe32(img, tree + 28, 1);  // last leaf
    putBe16(img, tree + 32, nodeSize);
    // Node 1: one leaf record for the allocation file's data fork (file 6).
    const size_t leaf = tree + nodeSize;
    img[leaf + 8] = static_cast<char>(0xFF);  // kind: leaf
    img[leaf + 9] = 1;
    putBe16(img, leaf + 10, 1);
    putBe16(img, leaf + 14, 10);  // key length
    img[leaf + 16] = 0;           // data fork
    putBe32(img, leaf + 18, 6);
    uint32_t firstBlock = 0;
    for (size_t i = 0; i < 8; ++i) firstBlock += layout.bitmapExtents[i].count;
    putBe32(img, leaf + 22, firstBlock);
    for (size_t i = 8; i < layout.bitmapExtents.size() && i < 16; ++i) {
      putBe32(img, leaf + 26 + (i - 8) * 8, layout.bitmapExtents[i].start);
      putBe32(img, leaf + 30 + (i - 8) * 8, layout.bitmapExtents[i].count);
    }
    putBe16(img, leaf + nodeSize - 2, 14);
    putBe16(img, leaf + nodeSize - 4, 14 + 12 + 64);
  }
  return img;
}

}  // namespace hfstest
