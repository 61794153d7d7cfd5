/*
 * Builds the free-space map of an HFS+ or HFSX volume, standing alone or embedded in an HFS
 * wrapper. The volume header gives the geometry and the first extents of the allocation file, a
 * bitmap with one bit per block; further extents come from the overflow tree when those fall
 * short. Volume turns fork positions into device reads. The returned map reads the bitmap only
 * when walkFree is called, so damage there shows up at that point and not here. A null result
 * means another file system; damage throws VolumeError.
 */
#include "tools/voidchart/HfsPlusMap.h"

#include <algorithm>
#include <map>
#include <set>

#include "base/ByteOrder.h"

namespace {

constexpr uint16_t kHfsPlusSig = 0x482B;  // "H+"
constexpr uint16_t kHfsxSig = 0x4858;     // "HX"
constexpr uint16_t kHfsSig = 0x4244;      // "BD", the wrapper
constexpr uint32_t kAllocationFileId = 6;

struct Extent {
  uint32_t start = 0, count = 0;
};

// A fork record starts with its 64-bit size in bytes, which callers read themselves; the eight
// start and count pairs begin at byte 16. A zero count ends the list early.
std::vector<Extent> forkExtents(const uint8_t* fork) {
  std::vector<Extent> extents;
  for (int i = 0; i < 8; ++i) {
    Extent e{base::ReadBe32(fork + 16 + i * 8), base::ReadBe32(fork + 20 + i * 8)};
    if (e.count == 0) break;
    extents.push_back(e);
  }
  return extents;
}

uint64_t blocksIn(const std::vector<Extent>& extents) {
  uint64_t n = 0;
  for (auto e : extents) n += e.count;
  return n;
}

class Volume {
 public:
  Volume(const ReadOnlyDevice& device, uint64_t offset, uint32_t blockSize, uint32_t totalBlocks)
      : device_(device), offset_(offset), blockSize_(blockSize), totalBlocks_(totalBlocks) {}

  uint32_t blockSize() const { return blockSize_; }

  // length bytes of a fork from its start, following its extents in order.
  std::vector<uint8_t> readFork(const std::vector<Extent>& extents, uint64_t from, uint64_t length) const {
    std::vector<uint8_t> out;
    out.reserve(length);
    uint64_t forkPos = 0;
    for (auto e : extents) {
      // Widened to 64 bits so that a huge start plus count cannot wrap and pass.
      if (uint64_t{e.start} + e.count > totalBlocks_)
        throw VolumeError("damaged HFS+ volume: an extent lies outside the volume");
      uint64_t bytes = uint64_t{e.count} * blockSize_;
      // The wanted range is clipped to this extent, in fork bytes. With 4096-byte blocks and
      // extents {10,1} and {50,2}, 200 bytes from 4000 come as 96 bytes at 44960 and 104 at
      // 204800, both counted from the volume's start.
      uint64_t lo = std::max(from, forkPos), hi = std::min(from + length, forkPos + bytes);
      if (lo < hi) {
        auto part =
            device_.read(offset_ + uint64_t{e.start} * blockSize_ + (lo - forkPos), static_cast<size_t>(hi - lo));
        out.insert(out.end(), part.begin(), part.end());
      }
      forkPos += bytes;
      if (out.size() == length) break;
    }
    if (out.size() != length) throw VolumeError("damaged HFS+ volume: a file is shorter than its size");
    return out;
  }

 private:
  const ReadOnlyDevice& device_;
  uint64_t offset_;
  uint32_t blockSize_, totalBlocks_;
};

// The allocation file's extents beyond the eight in the volume header, from the
// leaf records of the extents overflow B-tree, keyed by their first fork block.
std::vector<Extent> overflowExtents(const Volume& volume, const uint8_t* extentsFork, uint64_t fromBlock) {
  auto treeExtents = forkExtents(extentsFork);
  uint64_t treeSize = base::ReadBe64(extentsFork);
  if (treeSize == 0)
    throw VolumeError("damaged HFS+ volume: the allocation file needs the empty extents overflow file");
  // The node size is still unknown, but the header record follows the 14-byte node descriptor and
  // its fields used here lie within 512 bytes, the smallest node accepted.
  auto header = volume.readFork(treeExtents, 0, 512);
  const uint8_t* rec = header.data() + 14;
  uint32_t firstLeaf = base::ReadBe32(rec + 10);
  uint16_t nodeSize = base::ReadBe16(rec + 18);
  if (nodeSize < 512 || (nodeSize & (nodeSize - 1)) || treeSize % nodeSize)
    throw VolumeError("damaged HFS+ volume: extents overflow file node size");
  // The tree holds no more nodes than its extents have room for, whatever
  // size its header claims.
  const uint64_t nodes = std::min(treeSize, blocksIn(treeExtents) * volume.blockSize()) / nodeSize;

  // Sorted by first fork block, which the gap check at the end relies on.
  std::map<uint32_t, std::vector<Extent>> byStart;
  std::set<uint32_t> visited;
  for (uint32_t node = firstLeaf; node != 0;) {
    if (node >= nodes)
      throw VolumeError("damaged HFS+ volume: the extents overflow leaf chain points to node " + std::to_string(node) +
                        ", past the tree's " + std::to_string(nodes) + " nodes");
    if (!visited.insert(node).second)
      throw VolumeError("damaged HFS+ volume: the extents overflow leaf chain comes back to node " +
                        std::to_string(node));
    auto data = volume.readFork(treeExtents, uint64_t{node} * nodeSize, nodeSize);
    // Byte 8 of a node is its kind; -1 marks a leaf.
    if (static_cast<int8_t>(data[8]) != -1) throw VolumeError("damaged HFS+ volume: extents overflow leaf chain");
    uint16_t records = base::ReadBe16(&data[10]);
    // Leaves room for the descriptor and the offset table, so the table reads below stay inside
    // the node.
    if (14 + 2 * uint32_t{records} > nodeSize) throw VolumeError("damaged HFS+ volume: extents overflow node");
    for (uint16_t r = 0; r < records; ++r) {
      // Record offsets are stored backwards from the node's end: in a 4096-byte node, record 0 has
      // its offset at 4094 and record 1 at 4092.
      uint16_t at = base::ReadBe16(&data[nodeSize - 2 * (r + 1)]);
      // A key takes at least 12 bytes and its eight extents 64. This check makes keyLength
      // readable; the next repeats it with the real length, which does not count its own two
      // bytes.
      if (at + 12 + 64 > nodeSize) throw VolumeError("damaged HFS+ volume: extents overflow record");
      const uint8_t* key = &data[at];
      uint16_t keyLength = base::ReadBe16(key);
      if (keyLength < 10 || at + 2 + keyLength + 64 > nodeSize)
        throw VolumeError("damaged HFS+ volume: extents overflow record");
      if (key[2] != 0 || base::ReadBe32(key + 4) != kAllocationFileId) continue;  // data fork of file 6 only
      std::vector<Extent> extents;
      const uint8_t* ext = key + 2 + keyLength;
      for (int i = 0; i < 8; ++i) {
        Extent e{base::ReadBe32(ext + i * 8), base::ReadBe32(ext + 4 + i * 8)};
        if (e.count == 0) break;
        extents.push_back(e);
      }
      byStart[base::ReadBe32(key + 8)] = std::move(extents);
    }
    // The first four bytes link to the next leaf, and 0 ends the chain.
    node = base::ReadBe32(&data[0]);
  }
  std::vector<Extent> all;
  // If the header's extents cover 100 blocks, the first record must start at 100; if that holds
  // 40, the next must start at 140. A gap would shift every later bitmap byte to the wrong blocks.
  uint64_t expected = fromBlock;
  for (auto& [start, extents] : byStart) {
    if (start != expected) throw VolumeError("damaged HFS+ volume: the allocation file's extents have a gap");
    all.insert(all.end(), extents.begin(), extents.end());
    expected += blocksIn(extents);
  }
  return all;
}

}  // namespace

std::optional<FreeMap> ReadHfsPlusMap(const ReadOnlyDevice& device) {
  // The header takes 512 bytes at offset 1024.
  if (device.size() < 1536) return std::nullopt;
  auto header = device.read(1024, 512);
  uint64_t embedded = 0;
  if (base::ReadBe16(&header[0]) == kHfsSig) {
    if (base::ReadBe16(&header[124]) != kHfsPlusSig) return std::nullopt;  // plain HFS has no allocation file
    uint32_t hfsBlock = base::ReadBe32(&header[20]);
    uint16_t firstSector = base::ReadBe16(&header[28]);
    uint16_t embeddedStart = base::ReadBe16(&header[126]);
    // A multiple of 512 keeps the embedded start on a sector boundary, so the division by 512
    // below is exact.
    if (hfsBlock < 512 || hfsBlock % 512) throw VolumeError("damaged HFS wrapper: allocation block size");
    // With firstSector 16, embeddedStart 10 and 4096-byte blocks, this is 8192 + 40960 = 49152,
    // which is sector 96.
    embedded = uint64_t{firstSector} * 512 + uint64_t{embeddedStart} * hfsBlock;
    if (embedded + 1536 > device.size())
      throw VolumeError("damaged HFS wrapper: the embedded volume lies outside the device");
    header = device.read(embedded + 1024, 512);
  }
  uint16_t signature = base::ReadBe16(&header[0]), version = base::ReadBe16(&header[2]);
  if (signature != kHfsPlusSig && signature != kHfsxSig) {
    if (embedded) throw VolumeError("damaged HFS wrapper: no HFS+ volume where it points");
    return std::nullopt;
  }
  if ((signature == kHfsPlusSig && version != 4) || (signature == kHfsxSig && version != 5))
    throw VolumeError("damaged HFS+ volume: version " + std::to_string(version));

  const uint32_t blockSize = base::ReadBe32(&header[40]);
  const uint32_t totalBlocks = base::ReadBe32(&header[44]);
  const uint32_t freeBlocks = base::ReadBe32(&header[48]);
  if (blockSize < 512 || (blockSize & (blockSize - 1)))
    throw VolumeError("damaged HFS+ volume: block size " + std::to_string(blockSize));
  if (totalBlocks == 0 || freeBlocks > totalBlocks) throw VolumeError("damaged HFS+ volume: block counts");
  // With this and readFork's extent check, no extent can lead past the device.
  if (embedded + uint64_t{totalBlocks} * blockSize > device.size())
    throw VolumeError("the HFS+ volume is larger than the device");

  const uint8_t* allocationFork = &header[112];
  const uint8_t* extentsFork = &header[192];
  // Rounded up: 1001 blocks need 126 bytes, the last with seven spare bits.
  const uint64_t bitmapBytes = (uint64_t{totalBlocks} + 7) / 8;
  if (base::ReadBe64(allocationFork) < bitmapBytes)
    throw VolumeError("damaged HFS+ volume: the allocation file is too small");

  Volume volume(device, embedded, blockSize, totalBlocks);
  auto extents = forkExtents(allocationFork);
  if (blocksIn(extents) * blockSize < bitmapBytes) {
    auto more = overflowExtents(volume, extentsFork, blocksIn(extents));
    extents.insert(extents.end(), more.begin(), more.end());
  }

  FreeMap map;
  map.embeddedStart = embedded / 512;
  map.blockSize = blockSize;
  map.totalBlocks = totalBlocks;
  map.firstSector = embedded / 512;
  // Volume and extents are copied into the function, but Volume holds a reference to the device,
  // so the device must outlive the map.
  map.walkFree = [volume, extents, bitmapBytes, totalBlocks](const FreeBlockSink& take) {
    const uint64_t chunk = 4u << 20;
    for (uint64_t from = 0; from < bitmapBytes; from += chunk) {
      auto bits = volume.readFork(extents, from, std::min(chunk, bitmapBytes - from));
      for (uint64_t i = 0; i < bits.size(); ++i) {
        const uint8_t byte = bits[i];
        if (byte == 0xFF) continue;
        const uint64_t first = (from + i) * 8;
        // A clear byte goes out as one run only if all eight blocks exist; a last byte with spare
        // bits takes the bitwise path, which stops at totalBlocks.
        if (byte == 0x00 && first + 8 <= totalBlocks) {
          take(first, 8);
          continue;
        }
        for (int bit = 0; bit < 8; ++bit) {
          const uint64_t block = first + bit;
          if (block >= totalBlocks) break;
          // The highest bit is the lowest block, and a clear bit means free: 0xB0 at first = 800
          // yields 801 and 804 to 807.
          if (!(byte & (0x80 >> bit))) take(block, 1);
        }
      }
    }
  };
  return map;
}
