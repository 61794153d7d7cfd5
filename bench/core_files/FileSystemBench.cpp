// The file report reads 32 bytes whatever the file's size, so its cost must
// not grow with the file; the unique-name search tries one name per taken
// name; a volume root's shell word runs "mount" once.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/FileReport.h"
#include "core/FileSystem.h"
#include "core/GlobalState.h"
#include "tests/support/TempFolder.h"

namespace {

// Shared by the benchmarks below. Those that create files put their argument into the file or
// folder name, so runs of different sizes do not disturb each other.
const testsupport::TempFolder scratch("lq-bench-core-files");

void BM_NoteFile(benchmark::State& state) {
  gKestrelmoorGlobals1::cr = String::FromChar(13);
  gKestrelmoorGlobals1::colon = " : ";
  const int64_t size = state.range(0);
  const std::string path = scratch.path() + "file" + std::to_string(size);
  // The temporary stream closes at the end of this statement, so its 24 bytes are in the file
  // before the resize. A size of 32 thus adds 8 zero bytes.
  std::ofstream(path) << "header bytes of the file";
  std::filesystem::resize_file(path, size);  // sparse beyond the header
  FolderItem file{String(path)};
  for (auto _ : state) benchmark::DoNotOptimize(gKestrelmoorGlobals1::Str_NoteFile(file));
  state.counters["file_bytes"] = static_cast<double>(size);
}
// From 32 bytes over 1 MiB to 4 GiB. The last shift needs the 64-bit type, as 1 << 32 does not fit
// an int.
BENCHMARK(BM_NoteFile)->Arg(32)->Arg(1 << 20)->Arg(int64_t{1} << 32)->Unit(benchmark::kMicrosecond);

void BM_UniqueFileName(benchmark::State& state) {
  const int taken = static_cast<int>(state.range(0));
  const std::string folder = scratch.path() + "names" + std::to_string(taken) + "/";
  // The library may call this function several times while it settles the iteration count; a
  // folder that already exists is no error here.
  std::filesystem::create_directory(folder);
  std::ofstream(folder + "report.txt");
  // Starts at 1 because "report.txt" is the first taken name: for 3 the folder holds "report.txt",
  // "report 1.txt" and "report 2.txt".
  for (int n = 1; n < taken; ++n) std::ofstream(folder + "report " + std::to_string(n) + ".txt");
  FolderItem item{String(folder)};
  // An untimed trial call: an empty result ends the benchmark with an error instead of timing
  // failures.
  if (!gKestrelmoorGlobals1::FS_GetUniqueFileName("report.txt", item)) {
    state.SkipWithError("the scratch folder is missing");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(gKestrelmoorGlobals1::FS_GetUniqueFileName("report.txt", item));
  state.counters["taken"] = taken;
}
BENCHMARK(BM_UniqueFileName)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_EscapedPathOfFolder(benchmark::State& state) {
  FolderItem folder{String(scratch.path())};
  for (auto _ : state) benchmark::DoNotOptimize(gKestrelmoorGlobals1::FS_FolderItemToEscapedUnixPath(folder));
}
BENCHMARK(BM_EscapedPathOfFolder)->Unit(benchmark::kMicrosecond);

// The counterpart of the folder case above, reported in milliseconds rather than microseconds.
void BM_EscapedPathOfVolumeRoot(benchmark::State& state) {
  FolderItem root{"/"};
  for (auto _ : state) benchmark::DoNotOptimize(gKestrelmoorGlobals1::FS_FolderItemToEscapedUnixPath(root));
}
BENCHMARK(BM_EscapedPathOfVolumeRoot)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
