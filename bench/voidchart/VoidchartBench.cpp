// Peak memory and time of Voidchart on sparse FAT32 volumes of growing size
// whose clusters are in use and free by turns (one free run per two
// clusters, the most a volume can have), next to `cat` of the volume's FAT,
// the read the tool cannot do without. The tool's output goes to /dev/null.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/ToolProcess.h"
#include "tests/tools_voidchart/CheckeredFat.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "lq-voidchart-bench";
  const uint64_t largestGiB = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 32;
  const std::string tool = argc > 3 ? argv[3] : std::string(LQ_RESOURCES_DIR) + "/Voidchart";
  fs::create_directories(work);
  std::printf("%s on checkered FAT32 volumes (4 KiB clusters, every other one free)\n", tool.c_str());
  std::printf("%8s %12s %10s %14s %12s %12s %12s\n", "volume", "free runs", "FAT MiB", "line MB", "peak RSS MiB",
              "tool s", "cat FAT s");
  for (uint64_t gib = 1; gib <= largestGiB; gib *= 2) {
    const std::string image = (work / "checkered.img").string();
    auto fat = tooltest::MakeCheckeredFat32(image, gib << 30, 8);
    if (!fat) {
      std::printf("cannot make a %llu GiB volume in %s (mkfs.fat missing?)\n", static_cast<unsigned long long>(gib),
                  work.c_str());
      return 1;
    }
    const double fatMiB = static_cast<double>(fat->fatBytes) / (1 << 20);
    const auto started = std::chrono::steady_clock::now();
    auto run = tooltest::RunIntoFile(tool, {image}, "/dev/null");
    const double toolSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The first FAT alone, as cat reads it (the tool reads it twice).
    const std::string cat = "dd if=" + image +
                            " bs=1M iflag=skip_bytes,count_bytes skip=" + std::to_string(fat->fatOffset) +
                            " count=" + std::to_string(fat->fatBytes) + " status=none | cat >/dev/null";
    const auto catStarted = std::chrono::steady_clock::now();
    if (std::system(cat.c_str()) != 0) std::printf("(the cat of the FAT failed)\n");
    const double catSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - catStarted).count();
    std::printf("%5llu GiB %12llu %10.1f %14.1f %12.1f %12.2f %12.2f%s\n", static_cast<unsigned long long>(gib),
                static_cast<unsigned long long>(fat->freeRuns), fatMiB, (34.0 + 40.0 * fat->freeRuns) / 1e6,
                run.peakKiB / 1024.0, toolSeconds, catSeconds,
                WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0 ? "" : "  (the tool failed)");
    fs::remove(image);
  }
  return 0;
}
