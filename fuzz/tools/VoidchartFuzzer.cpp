// The free-space tool's FAT and HFS+ readers over a damaged volume: the input
// is the volume's first bytes, zeros after it up to a few MiB. A volume
// gives a map or a VolumeError; a hang shows as a timeout (-timeout), a giant
// allocation as -malloc_limit_mb, memory errors through the sanitizers.
#include <cstdint>

#include "fuzz/tools/MemoryImage.h"
#include "tools/voidchart/FatMap.h"
#include "tools/voidchart/HfsPlusMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryImage image(data, size, 4u << 20);
  if (image.fd() < 0) return 0;
  try {
    ReadOnlyDevice device(image.path());
    for (auto read : {ReadFatMap, ReadHfsPlusMap}) {
      try {
        if (auto map = read(device)) {
          uint64_t blocks = 0;
          map->walkFree([&](uint64_t, uint64_t count) { blocks += count; });
          if (blocks > map->totalBlocks + 8) __builtin_trap();  // more free than the volume holds
        }
      } catch (const VolumeError&) {
      }
    }
  } catch (const VolumeError&) {
  }
  return 0;
}
