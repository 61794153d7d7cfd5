// The device-change poller over a described machine: what a tick runs and
// compares, and how it hands builds to the owner's builder.
#include "Support.h"

#include "devices/DriveArbiter.h"

using namespace devtest;

namespace {

class Arbiter : public FixtureTest {
 protected:
  void SetUp() override {
    FixtureTest::SetUp();
    if (IsSkipped()) return;
    gKestrelmoorGlobals1::gApplication_IsFront = true;
    gDriveFunctions::gDriveOldDriveCount = 0;
    gDriveFunctions::gDriveOldDeviceCount = 0;
  }

  // One tick and the comparison its listing brings.
  static void Tick(gDriveArbiter& arbiter) {
    arbiter.Event_Action();
    ASSERT_TRUE(WaitFor([&] { return !arbiter.Looking(); }, kBuildLimitMs));
  }

  int mountCalls() const {
    int count = 0;
    std::stringstream lines(Calls());
    for (std::string line; std::getline(lines, line);) count += line == "mount";
    return count;
  }
};

TEST_F(Arbiter, InTheBackgroundATickOnlyResetsThePeriodAndPolls) {
  Use(StandardMachine());
  gKestrelmoorGlobals1::gApplication_IsFront = false;
  gDriveFunctions::gDriveOldDriveCount = -1;
  gDriveArbiter arbiter;
  arbiter.SetMode(Timer::kModeOff);
  int builds = 0, polls = 0;
  arbiter.BuildDriveList = [&] { ++builds; };
  arbiter.Poll = [&] { ++polls; };
  arbiter.SetPeriod(1);
  Tick(arbiter);
  EXPECT_EQ(builds, 0);
  EXPECT_EQ(polls, 1);
  EXPECT_EQ(arbiter.Period(), 3000);
  EXPECT_EQ(mountCalls(), 0) << "no command runs";
  EXPECT_EQ(gDriveFunctions::gDriveOldDriveCount, -1) << "the forced build stays pending";

  // The same while a build runs, with the application in front.
  gKestrelmoorGlobals1::gApplication_IsFront = true;
  gDriveFunctions::gDriveBuildDriveListInProgress = true;
  Tick(arbiter);
  EXPECT_EQ(builds, 0);
  EXPECT_EQ(mountCalls(), 0);
  gDriveFunctions::gDriveBuildDriveListInProgress = false;
  Tick(arbiter);
  EXPECT_EQ(builds, 1) << "carried out by the first tick that compares";
}

TEST_F(Arbiter, ChangedDevicesOrMountsAskForOneBuild) {
  hosttools::FixtureWriter machine = StandardMachine();
  Use(machine);
  gDriveArbiter arbiter;
  arbiter.SetMode(Timer::kModeOff);
  int builds = 0;
  int devicesAtBuild = 0;
  arbiter.BuildDriveList = [&] {
    ++builds;
    devicesAtBuild = gDriveFunctions::gDriveOldDeviceCount;  // stored before the event
  };

  gDriveFunctions::gDriveOldDriveCount = -1;
  Tick(arbiter);
  EXPECT_EQ(builds, 1);
  // Ten raw nodes give eleven fields; three mount lines and the empty field
  // after the last line end give four.
  EXPECT_EQ(gDriveFunctions::gDriveOldDeviceCount, 11);
  EXPECT_EQ(devicesAtBuild, 11);
  EXPECT_EQ(gDriveFunctions::gDriveOldDriveCount, 4);
  Tick(arbiter);
  EXPECT_EQ(builds, 1) << "nothing changed";

  // One disk swapped for another: the same counts, another listing.
  hosttools::FixtureWriter swapped = StandardMachine(false);
  swapped.Add("disk4", {{"model", "Card"}, {"size", "64000000"}});
  Use(swapped);
  Tick(arbiter);
  EXPECT_EQ(gDriveFunctions::gDriveOldDeviceCount, 11);
  EXPECT_EQ(builds, 2);

  // A volume mounted: only the mount count changes.
  hosttools::FixtureWriter mounted = StandardMachine(false);
  mounted.Add("disk4", {{"model", "Card"}, {"size", "64000000"}, {"fs", "vfat"}, {"mount", "/Volumes/CARD"}});
  Use(mounted);
  Tick(arbiter);
  EXPECT_EQ(gDriveFunctions::gDriveOldDriveCount, 5);
  EXPECT_EQ(builds, 3);
  Tick(arbiter);
  EXPECT_EQ(builds, 3);
}

TEST_F(Arbiter, RescanDuringABuildGivesExactlyOneMoreBuild) {
  Use(StandardMachine());
  RecordingBuilder builder;
  int builds = 0;
  bool rescanned = false;
  builder.Start = [&] { ++builds; };
  gDriveArbiter arbiter;
  arbiter.BuildDriveList = [&] { builder.Run(); };
  // File > Rescan while the first build is under way.
  builder.onDevice = [&](int32_t) {
    if (rescanned) return;
    rescanned = true;
    gDriveFunctions::gDriveOldDriveCount = -1;
    gDriveFunctions::gDriveOldDeviceCount = -1;
    arbiter.SetPeriod(1);
  };
  gDriveFunctions::gDriveOldDriveCount = -1;
  arbiter.SetPeriod(1);  // the first tick comes at once

  ASSERT_TRUE(WaitFor([&] { return builds == 2 && builder.State() == Thread::kNotRunning; }, 2 * kBuildLimitMs));
  EXPECT_EQ(arbiter.Period(), 3000);
  // The next regular tick, three seconds on, finds nothing new.
  Spin(4000);
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(arbiter.Mode(), Timer::kModeMultiple);
}

}  // namespace
