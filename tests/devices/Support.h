#pragma once

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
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

// Shared by the device-discovery tests: an application object, temporary
// folders, a host-layer fixture that the stand-in tools describe, and a
// builder whose owner records every event.
namespace devtest {

inline void EnsureApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "test_devices";
  static char* argv[] = {name, nullptr};
  auto* app = new QApplication(argc, argv);
  app->setQuitOnLastWindowClosed(false);
}

inline std::string HostToolsDir() {
  const char* dir = std::getenv("LQ_HOSTTOOLS_DIR");
  return dir ? dir : "";
}

using TempFolder = testsupport::TempFolder;

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Pumps the event loop (and with it the cooperative threads) until done()
// holds or the time is up; false on time-out.
template <class Done>
bool PumpUntil(Done done, int milliseconds = 60000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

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
    return PumpUntil([this] { return State() == Thread::kNotRunning; });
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

inline const char* kEfiType = "C12A7328-F81F-11D2-BA4B-00A0C93EC93B";
inline const char* kHfsType = "48465300-0000-11AA-AA11-00306543ECAC";

// A machine described to the stand-in tools: the device directory is the
// fixture's, every child process reads the fixture, and the shared state
// starts empty.
class FixtureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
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

  // The usual machine: an internal disk with an EFI and an HFS+ partition, a
  // removable stick, a CD, a disk image, and disk10 to tell apart from disk1.
  // Without the disc, to swap it for another device.
  hosttools::FixtureWriter StandardMachine(bool withDisc = true) {
    hosttools::FixtureWriter fixture(temp_.path() + "fixture");
    fixture
        .Add("disk0", {{"model", "Example Disk 500"},
                       {"serial", "EX500-0001"},
                       {"ata", "yes"},
                       {"size", "500107862016"},
                       {"table", "gpt"}})
        .Add("disk0s1", {{"size", "209715200"},
                         {"base", "20480"},
                         {"type", kEfiType},
                         {"fs", "vfat"},
                         {"fsversion", "FAT32"},
                         {"label", "EFI"}})
        .Add("disk0s2", {{"size", "499763888128"},
                         {"base", "209735680"},
                         {"type", kHfsType},
                         {"partuuid", "0B5E5D2C-7F0A-4C43-9E9B-3B1B8C0C0002"},
                         {"fs", "hfsplus"},
                         {"label", "Macintosh HD"},
                         {"mount", "/"},
                         {"used", "4096"},
                         {"available", "12288"}})
        .Add("disk1", {{"model", "Flash Drive"},
                       {"serial", "FD123"},
                       {"icon", "Removable.icns"},
                       {"size", "8000000000"},
                       {"table", "dos"}})
        .Add("disk1s1", {{"size", "7999000000"},
                         {"type", "0x0c"},
                         {"fs", "vfat"},
                         {"fsversion", "FAT32"},
                         {"label", "NO NAME"},
                         {"mount", "/Volumes/NO NAME"},
                         {"used", "512"},
                         {"available", "1024"}})
        .Add("disk3", {{"diskimage", "yes"}, {"size", "1048576"}, {"table", "gpt"}})
        .Add("disk3s1", {{"size", "1000000"}, {"type", kHfsType}, {"fs", "hfsplus"}})
        .Add("disk10", {{"model", "Backup Drive"},
                        {"serial", "BK-10"},
                        {"icon", "External.icns"},
                        {"size", "2000398934016"},
                        {"table", "gpt"}})
        .Add("disk10s1", {{"size", "2000000000000"},
                          {"type", "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7"},
                          {"fs", "ntfs"},
                          {"label", "Backup"},
                          {"mount", "/Volumes/Backup"}});
    if (withDisc)
      fixture.Add("disk2", {{"model", "DVD Writer"},
                            {"icon", "CD-R.icns"},
                            {"size", "700000000"},
                            {"blocksize", "2048"},
                            {"fs", "iso9660"},
                            {"label", "DISC"},
                            {"writable", "no"}});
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
