// Every device query starts a stand-in, so its start-up is what the user waits
// for: compared here with starting /bin/true. The in-process figures show how
// describing and printing grows with the number of devices, and the cost of
// the namespace's once-a-second look at the kernel when nothing changed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hosttools/Fixture.h"
#include "hosttools/Ioreg.h"
#include "hosttools/Namespace.h"
#include "tests/support/TempFolder.h"

extern char** environ;

namespace {

const testsupport::TempFolder scratch("lq-bench-hosttools");

void runQuietly(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(child, nullptr, 0);
  posix_spawn_file_actions_destroy(&actions);
}

// The stand-ins describe this machine through a namespace folder of their own.
void useMachineNamespace() {
  static bool done = [] {
    std::string folder = scratch.path() + "dev/";
    hosttools::NamespaceSync sync(folder);
    sync.Reset();
    sync.Sync();
    setenv("LQ_DEVICE_DIR", folder.c_str(), 1);
    return true;
  }();
  (void)done;
}

void BM_StartTrue(benchmark::State& state) {
  for (auto _ : state) runQuietly({"/bin/true"});
}
BENCHMARK(BM_StartTrue)->Unit(benchmark::kMillisecond);

void BM_StandIn(benchmark::State& state, std::vector<std::string> command) {
  useMachineNamespace();
  command[0] = std::string(LQ_HOSTTOOLS_BIN) + "/" + command[0];
  for (auto _ : state) runQuietly(command);
}
BENCHMARK_CAPTURE(BM_StandIn, ioreg_media, std::vector<std::string>{"ioreg", "-c", "IOMedia", "-w", "0"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StandIn, diskutil_info, std::vector<std::string>{"diskutil", "info", "disk0"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StandIn, mount, std::vector<std::string>{"mount"})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StandIn, df, std::vector<std::string>{"df", "/"})->Unit(benchmark::kMillisecond);

// Describing and printing N disks of four partitions each, from a fixture.
void BM_DescribeAndPrintRegistry(benchmark::State& state) {
  const int disks = static_cast<int>(state.range(0));
  std::string folder = scratch.path() + "fixture" + std::to_string(disks) + "/";
  hosttools::FixtureWriter fixture(folder);
  for (int d = 0; d < disks; ++d) {
    std::string disk = "disk" + std::to_string(d);
    fixture.Add(
        disk, {{"model", "Bench Disk"}, {"serial", "B" + std::to_string(d)}, {"size", "1000000000"}, {"table", "gpt"}});
    for (int p = 1; p <= 4; ++p)
      fixture.Add(disk + "s" + std::to_string(p), {{"size", "200000000"}, {"fs", "vfat"}, {"fsversion", "FAT32"}});
  }
  fixture.Write();
  size_t bytes = 0;
  for (auto _ : state) {
    hosttools::HostState host = hosttools::LoadFromFixture(folder, fixture.DeviceDirectory());
    std::string text = hosttools::FormatIoreg(host, {"IOMedia", ""});
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["devices"] = disks * 5;
  state.counters["output_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DescribeAndPrintRegistry)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

// One tick of the namespace's timer on this machine when nothing changed.
void BM_NamespaceLookWithoutChange(benchmark::State& state) {
  hosttools::NamespaceSync sync(scratch.path() + "tick/");
  sync.Reset();
  sync.Sync();
  for (auto _ : state) benchmark::DoNotOptimize(sync.Sync());
}
BENCHMARK(BM_NamespaceLookWithoutChange)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
