#include "tools/voidchart/FatMap.h"

#include <algorithm>

#include "base/ByteOrder.h"

namespace {

bool powerOfTwo(uint64_t v) { return v && !(v & (v - 1)); }

constexpr const char* kNoMediaByte = "damaged FAT volume: the FAT does not begin with the media byte";

struct Bpb {
  uint32_t bytesPerSector, sectorsPerCluster, reserved, fats, rootEntries, fatSectors, media;
  uint64_t totalSectors;
  uint16_t extFlags;
  bool fat32Layout;
};

std::optional<Bpb> readBpb(const std::vector<uint8_t>& b) {
  if (b[510] != 0x55 || b[511] != 0xAA) return std::nullopt;
  if (b[0] != 0xEB && b[0] != 0xE9) return std::nullopt;
  Bpb p{};
  p.bytesPerSector = base::ReadLe16(&b[11]);
  p.sectorsPerCluster = b[13];
  p.reserved = base::ReadLe16(&b[14]);
  p.fats = b[16];
  p.rootEntries = base::ReadLe16(&b[17]);
  p.totalSectors = base::ReadLe16(&b[19]) ? base::ReadLe16(&b[19]) : base::ReadLe32(&b[32]);
  p.media = b[21];
  uint32_t fat16Size = base::ReadLe16(&b[22]);
  p.fat32Layout = fat16Size == 0;
  p.fatSectors = p.fat32Layout ? base::ReadLe32(&b[36]) : fat16Size;
  p.extFlags = p.fat32Layout ? base::ReadLe16(&b[40]) : 0;
  // An exFAT or NTFS boot sector also starts with a jump and ends in 55AA,
  // but leaves these BPB fields zero.
  if (!p.bytesPerSector && !p.sectorsPerCluster && !p.reserved && !p.fats) return std::nullopt;
  return p;
}

}  // namespace

std::optional<FreeMap> ReadFatMap(const ReadOnlyDevice& device) {
  if (device.size() < 512) return std::nullopt;
  auto boot = device.read(0, 512);
  auto bpb = readBpb(boot);
  if (!bpb) return std::nullopt;
  const Bpb& p = *bpb;

  if (p.bytesPerSector < 512 || p.bytesPerSector > 4096 || !powerOfTwo(p.bytesPerSector))
    throw VolumeError("damaged FAT volume: bytes per sector " + std::to_string(p.bytesPerSector));
  if (!powerOfTwo(p.sectorsPerCluster) || p.sectorsPerCluster > 128)
    throw VolumeError("damaged FAT volume: sectors per cluster " + std::to_string(p.sectorsPerCluster));
  if (p.reserved == 0 || p.fats == 0 || p.fatSectors == 0 || p.totalSectors == 0)
    throw VolumeError("damaged FAT volume: empty reserved area, FAT or volume size");
  if (p.media < 0xF0) throw VolumeError("damaged FAT volume: media byte");

  const uint64_t bps = p.bytesPerSector;
  const uint64_t rootSectors = (uint64_t{p.rootEntries} * 32 + bps - 1) / bps;
  const uint64_t firstData = uint64_t{p.reserved} + uint64_t{p.fats} * p.fatSectors + rootSectors;
  if (firstData >= p.totalSectors) throw VolumeError("damaged FAT volume: no data area");
  const uint64_t clusters = (p.totalSectors - firstData) / p.sectorsPerCluster;
  // A FAT32 boot sector (no 16-bit FAT size) means FAT32 whatever the cluster
  // count, as the kernel reads it; otherwise the count tells FAT12 from FAT16.
  const int bits = p.fat32Layout ? 32 : clusters < 4085 ? 12 : 16;
  if (p.fat32Layout && p.rootEntries != 0)
    throw VolumeError("damaged FAT volume: a FAT32 boot sector with a root directory area");
  if (!p.fat32Layout && clusters >= 65525) throw VolumeError("damaged FAT volume: too many clusters for FAT16");
  if (p.totalSectors * bps > device.size()) throw VolumeError("the FAT volume is larger than the device");

  const uint64_t fatBytes = uint64_t{p.fatSectors} * bps;
  const uint64_t entries = clusters + 2;
  if ((entries * bits + 7) / 8 > fatBytes)
    throw VolumeError("damaged FAT volume: the FAT is too small for its clusters");

  // FAT32 may mirror its FATs or keep one active copy (bit 7 of the flags).
  uint32_t activeFat = (p.fat32Layout && (p.extFlags & 0x80)) ? (p.extFlags & 0x0F) : 0;
  if (activeFat >= p.fats) throw VolumeError("damaged FAT volume: the active FAT does not exist");
  // Mirrored FATs are copies of one another: where one cannot be read the next
  // serves. A single active FAT32 FAT has no up-to-date copy.
  std::vector<uint64_t> copies;
  const bool mirrored = !(p.fat32Layout && (p.extFlags & 0x80));
  for (uint32_t k = mirrored ? 0 : activeFat; k < (mirrored ? p.fats : activeFat + 1); ++k)
    copies.push_back((uint64_t{p.reserved} + uint64_t{k} * p.fatSectors) * bps);
  auto readFat = [&device, copies](uint64_t at, size_t length) {
    std::string first;  // the first copy's bad sector names the damage
    for (size_t k = 0;; ++k) {
      try {
        return device.read(copies[k] + at, length);
      } catch (const UnreadableSector& e) {
        if (k == 0) first = e.what();
        if (k + 1 == copies.size())
          throw VolumeError((copies.size() == 1 ? "the FAT cannot be read: " : "no copy of the FAT can be read: ") +
                            first);
      }
    }
  };

  // Cluster 2 is the first cluster of the data area.
  FreeMap map;
  map.blockSize = bps * p.sectorsPerCluster;
  map.totalBlocks = clusters;
  map.firstSector = firstData * (bps / 512) - 2 * (map.blockSize / 512);

  if (bits == 12) {
    auto fat = readFat(0, static_cast<size_t>((entries * 12 + 7) / 8));
    auto entry = [fat](uint64_t n) -> uint32_t {
      uint32_t pair = base::ReadLe16(&fat[n + n / 2]);
      return (n & 1) ? pair >> 4 : pair & 0x0FFF;
    };
    if ((entry(0) & 0xFF) != p.media) throw VolumeError(kNoMediaByte);
    // At most 4084 clusters: this FAT is small enough to keep.
    map.walkFree = [entry, entries](const FreeBlockSink& take) {
      for (uint64_t n = 2; n < entries; ++n)
        if (entry(n) == 0) take(n, 1);
    };
    return map;
  }

  const uint64_t width = bits / 8;
  auto value = [width](const uint8_t* at) -> uint32_t {
    return width == 2 ? base::ReadLe16(at) : base::ReadLe32(at) & 0x0FFFFFFF;
  };
  if ((value(readFat(0, static_cast<size_t>(width)).data()) & 0xFF) != p.media) throw VolumeError(kNoMediaByte);
  map.walkFree = [readFat, entries, width, value](const FreeBlockSink& take) {
    const uint64_t chunkEntries = (4u << 20) / width;
    for (uint64_t first = 0; first < entries; first += chunkEntries) {
      const uint64_t count = std::min(chunkEntries, entries - first);
      auto fat = readFat(first * width, static_cast<size_t>(count * width));
      // Runs of free entries go out whole: far fewer calls on an empty volume.
      uint64_t runFrom = 0, runLength = 0;
      for (uint64_t i = 0; i < count; ++i) {
        const uint64_t n = first + i;
        if (n >= 2 && value(&fat[i * width]) == 0) {
          if (runLength == 0) runFrom = n;
          ++runLength;
        } else if (runLength > 0) {
          take(runFrom, runLength);
          runLength = 0;
        }
      }
      if (runLength > 0) take(runFrom, runLength);
    }
  };
  return map;
}
