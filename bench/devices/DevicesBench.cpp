// A build runs a handful of commands per disk (registry name, serial) and one
// per record (the vanished-device test), each a stand-in process, on top of
// the one registry dump; a refresh costs the same as a first build. The
// poller's tick is two commands whatever the machine holds.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QGuiApplication>
#include <filesystem>
#include <string>

#include "devices/BuildDriveListClass.h"
#include "devices/DriveArbiter.h"
#include "devices/DriveFunctions.h"
#include "hosttools/Fixture.h"
#include "core/GlobalState.h"
#include "platform/Settings.h"
#include "tests/support/TempFolder.h"

namespace {

const testsupport::TempFolder scratch("lq-bench-devices");

// disks whole disks of two partitions each, one of them mounted.
void describeMachine(int disks) {
  // The disk count is part of the folder name, so machines of 1, 4 and 16 disks each keep their
  // own fixture, and a benchmark asking for the same size writes into the same folder again.
  std::string folder = scratch.path() + "machine" + std::to_string(disks) + "/";
  hosttools::FixtureWriter fixture(folder);
  for (int unit = 0; unit < disks; ++unit) {
    std::string disk = "disk" + std::to_string(unit);
    fixture.Add(disk, {{"model", "Bench Disk " + std::to_string(unit)},
                       {"serial", "B" + std::to_string(unit)},
                       {"size", "64000000000"},
                       {"table", "gpt"}});
    fixture.Add(disk + "s1", {{"size", "1000000000"}, {"type", "C12A7328-F81F-11D2-BA4B-00A0C93EC93B"}});
    // The two partitions take 1 GB and 62 GB, which fits the disk's 64 GB. This second one carries
    // the mount point, numbered by disk so that no two disks share one.
    fixture.Add(disk + "s2", {{"size", "62000000000"},
                              {"type", "48465300-0000-11AA-AA11-00306543ECAC"},
                              {"fs", "hfsplus"},
                              {"mount", "/Volumes/B" + std::to_string(unit)}});
  }
  fixture.Write();
  // Overwrites any earlier value, because this function runs again for each machine size and the
  // newest fixture has to win.
  setenv("LQ_HOSTTOOLS_FIXTURE", fixture.Folder().c_str(), 1);
  Settings::Override("DeviceDirectory", String(fixture.DeviceDirectory()));
  gDriveFunctions::SetVolumeSource([] { return std::vector<gDriveFunctions::MountedVolume>{}; });
}

void BM_FirstBuild(benchmark::State& state) {
  describeMachine(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Replacing the list inside the timed loop makes every pass a first build; otherwise the
    // second pass would measure a refresh.
    gDriveFunctions::gDrives = std::make_shared<gTypeValueArray>();
    gDriveBuildDriveListClass builder;
    builder.BuildList_MacOS();
  }
  state.counters["records"] = gDriveFunctions::Drives().GetItemCount() + 1;
}
BENCHMARK(BM_FirstBuild)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Refresh(benchmark::State& state) {
  describeMachine(static_cast<int>(state.range(0)));
  gDriveFunctions::gDrives = std::make_shared<gTypeValueArray>();
  gDriveBuildDriveListClass builder;
  // The first build stays outside the timing, so the loop measures only rebuilding over a list
  // that is already filled.
  builder.BuildList_MacOS();
  for (auto _ : state) builder.BuildList_MacOS();
  state.counters["records"] = gDriveFunctions::Drives().GetItemCount() + 1;
}
BENCHMARK(BM_Refresh)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PollerTick(benchmark::State& state) {
  describeMachine(static_cast<int>(state.range(0)));
  gKestrelmoorGlobals1::gApplication_IsFront = true;
  gDriveArbiter arbiter;
  // The timer is switched off so that ticks come only from the direct calls below.
  arbiter.SetMode(Timer::kModeOff);
  for (auto _ : state) arbiter.Event_Action();
}
BENCHMARK(BM_PollerTick)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  // These three defaults do not replace values already in the environment. They are set before the
  // application object exists because Qt picks its platform plugin while constructing it.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("LQ_HOSTTOOLS_DIR", LQ_HOSTTOOLS_BIN, 0);
  setenv("LQ_RESOURCES_DIR", LQ_RESOURCES, 0);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
