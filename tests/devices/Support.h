#pragma once

#include "tests/support/EventLoopWait.h"
#include "tests/support/FileBytes.h"
#include "tests/support/StandardMachine.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/GlobalState.h"
#include "devices/BuildDriveListClass.h"
#include "devices/DriveFunctions.h"
#include "hosttools/Fixture.h"
#include "platform/Settings.h"
#include "platform/gui/TestHooks.h"

// Shared by the device-discovery tests: temporary folders, a host-layer
// fixture that the stand-in tools describe, and a builder whose owner records
// every event.
namespace devtest {

// How long a device-list build may take before a test gives up on it: the
// event loop (and with it the cooperative threads) runs meanwhile. A build
// runs dozens of commands one after another; with every core busy it was
// seen to take 85 s.
inline constexpr int kBuildLimitMs = 300000;

inline std::string HostToolsDir() {
  const char* dir = std::getenv("LQ_HOSTTOOLS_DIR");
  return dir ? dir : "";
}

using TempFolder = testsupport::TempFolder;

using testsupport::ReadFile;

// A builder whose owner records the events in order ("Start", "Quantity 19",
// "Device 3", "Complete") and the end of the run.
class RecordingBuilder : public gDriveBuildDriveListClass {
 public:
  RecordingBuilder() {
    Start = [this] { events.push_back("Start"); };
    GotQuantity = [this](int32_t count) { events.push_back("Quantity " + std::to_string(count)); };
    GotDevice = [this](int32_t index) {
      events.push_back("Device " + std::to_string(index));
      if (!gDriveFunctions::gDriveBuildDriveListInProgress) flagClearDuringBuild = true;
      if (onDevice) onDevice(index);
    };
    Complete = [this] { events.push_back("Complete"); };
  }
  ~RecordingBuilder() override { Kill(); }

  // Runs one build on the thread and waits for it.
  bool Build() {
    Run();
    return WaitFor([this] { return State() == Thread::kNotRunning; }, kBuildLimitMs);
  }

  std::vector<std::string> events;
  std::vector<int> quitCodes;
  bool flagClearDuringBuild = false;
  std::function<void(int32_t)> onDevice;

 protected:
  void RequestQuit(int exitCode) override { quitCodes.push_back(exitCode); }
};

// Names of the listed records, in list order.
inline std::vector<std::string> DriveNames() {
  std::vector<std::string> names;
  gTypeValueArray& drives = gDriveFunctions::Drives();
  for (int32_t i = 0; i <= drives.GetItemCount(); ++i) names.push_back(drives.GetItemByIndex(i)->name.toStdString());
  return names;
}

inline std::string Key(const std::string& device, const std::string& key) {
  auto record = gDriveFunctions::Drives().GetItem(String(device));
  return record ? record->GetProperty(String(key)).toStdString() : std::string("<no record>");
}

using testsupport::kEfiType;
using testsupport::kHfsType;

// A machine described to the stand-in tools: the device directory is the
// fixture's, every child process reads the fixture, and the shared state
// starts empty.
class FixtureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (HostToolsDir().empty()) GTEST_SKIP() << "LQ_HOSTTOOLS_DIR is not set: run through ctest";
    TestHooks::Reset();
    TestHooks::SetCloseUnansweredModals(true);
    gDriveFunctions::gDrives = std::make_shared<gTypeValueArray>();
    gDriveFunctions::gDriveBuildDriveListInProgress = false;
    gKestrelmoorGlobals1::gDoQuit = false;
  }
  void TearDown() override {
    gDriveFunctions::SetVolumeSource(nullptr);
    Settings::ClearOverrides();
    unsetenv("LQ_HOSTTOOLS_FIXTURE");
    TestHooks::Reset();
  }

  // The standard machine with a disk image holding one HFS+ partition.
  // Without the disc, to swap it for another device.
  hosttools::FixtureWriter StandardMachine(bool withDisc = true) {
    hosttools::FixtureWriter fixture = testsupport::StandardMachine(temp_.path() + "fixture", withDisc);
    fixture.Add("disk3", {{"diskimage", "yes"}, {"size", "1048576"}, {"table", "gpt"}})
        .Add("disk3s1", {{"size", "1000000"}, {"type", kHfsType}, {"fs", "hfsplus"}});
    return fixture;
  }

  // Writes the fixture and points the application and its children at it.
  // Device entries of an earlier fixture in the same folder go first.
  void Use(const hosttools::FixtureWriter& fixture) {
    std::error_code ignored;
    std::filesystem::remove_all(fixture.DeviceDirectory(), ignored);
    ASSERT_TRUE(fixture.Write());
    fixtureFolder_ = fixture.Folder();
    deviceDirectory_ = fixture.DeviceDirectory();
    setenv("LQ_HOSTTOOLS_FIXTURE", fixtureFolder_.c_str(), 1);
    Settings::Override("DeviceDirectory", String(deviceDirectory_));
  }

  // The stand-ins' calls so far, one per line.
  std::string Calls() const { return ReadFile(fixtureFolder_ + "calls.log"); }

  TempFolder temp_;
  std::string fixtureFolder_, deviceDirectory_;
};

}  // namespace devtest
