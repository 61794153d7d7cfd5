// Voidchart <device>: prints the free-space map of the FAT or HFS+ volume on
// the device and exits. Reads the device only.
//
//   VDB,embedded_start,<sectors before an embedded HFS+ volume, else 0>
//   VDB,blockSize,<bytes per allocation block>
//   VDB,totalBlocks,<allocation blocks>
//   VDB,Blankspace<count: 20 digits>{<start: 20 digits><length: 20 digits>}...
//
// Runs are in 512-byte sectors from the start of the device, ascending, with
// adjacent runs merged. Another file system, a damaged one, an unreadable
// device, or anything but a disk image or a block device gives one
// "FATALDISKERROR:<reason>" line and no map. The allocation map is read
// twice, once to count the runs and once to write them, so the tool's memory
// does not grow with the number of runs.
#include <cstring>

#include "tools/common/LineIO.h"
#include "tools/voidchart/FatMap.h"
#include "tools/voidchart/HfsPlusMap.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    toolio::WriteLine("usage: Voidchart <device>", argc == 2 ? 1 : 2);
    toolio::WriteLine("Prints the free clusters of a FAT12/16/32 volume or the free blocks of an HFS+ volume",
                      argc == 2 ? 1 : 2);
    toolio::WriteLine("as VDB lines; anything else ends with a FATALDISKERROR: line.", argc == 2 ? 1 : 2);
    return argc == 2 ? 0 : 2;
  }
  try {
    ReadOnlyDevice device(argv[1]);
    std::optional<FreeMap> map = ReadFatMap(device);
    if (!map) map = ReadHfsPlusMap(device);
    if (!map) throw VolumeError("no FAT or HFS+ file system on " + std::string(argv[1]));
    return WriteMapLines(*map) ? 0 : 1;
  } catch (const VolumeError& e) {
    toolio::WriteLine(std::string("FATALDISKERROR:") + e.what());
    return 1;
  } catch (const std::exception& e) {
    toolio::WriteLine(std::string("FATALDISKERROR:") + e.what());
    return 1;
  }
}
