// Writes results files into the folder given, as the saved-results reader's
// starting corpus, with the application's own writer: the device record,
// then the five records of each file.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "results/SavedResultsFormat.h"

namespace {

void Write(const std::string& path, const SavedDevice* device, const std::vector<SavedRecord>& files) {
  std::string bytes = device ? SavedResults::DeviceRecord(*device).bytes() : std::string();
  for (const SavedRecord& file : files) SavedResults::AppendRecord(bytes, file);
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_saved_results_seeds <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  const SavedDevice disk{250059350016, "WD-WCC4E1234567", "Backup Disk", ""};
  const SavedDevice image{402653184, "", "disk.img", "/home/user/images/disk.img"};
  Write(folder + "/disk", &disk,
        {{"jpg", "JPEG", 1048576, 2534912, "/dev/rdisk2"},
         {"pdf", "Portable Document Format", 4194304, 81920, "/dev/rdisk2"},
         {"mp3", "MPEG Audio", 8388608, 4718592, "/dev/rdisk2"}});
  Write(folder + "/loop-image", &image, {{"png", "PNG Image", 512, 1000, "/dev/rdisk12s1"}});
  // As versions before the device record wrote it.
  Write(folder + "/without-device", nullptr,
        {{"txt", "Text", 0, 17, "/dev/rdisk3"}, {"zip", "ZIP Archive", 65536, 1ull << 33, "/dev/rdisk3"}});
  return 0;
}
