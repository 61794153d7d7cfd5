#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QFile>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/DialogWindow.h"
#include "core/GlobalState.h"
#include "core/StringRoutines.h"
#include "devices/DriveFunctions.h"
#include "hosttools/Fixture.h"
#include "platform/Settings.h"
#include "platform/gui/TestHooks.h"
#include "salvage/CustomFormatFile.h"
#include "ui/scan/TallowmereWindow.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/FileBytes.h"
#include "tests/support/QtApplication.h"
#include "tests/support/RunProcesses.h"
#include "tests/support/RuntimeFolder.h"
#include "tests/support/TempFolder.h"

// What the scan window tests share: a machine described to the host tools,
// the device records the main window would have built from it, a log file,
// and answers for the message dialog.
namespace scantest {

// Home, configuration and runtime folders of the test program's own, made
// before any test runs: nothing a scan test does reads or writes the user's
// (tests of other programs run beside these).
struct OwnFolders {
  OwnFolders() {
    setenv("HOME", home.folder().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + ".config").c_str(), 1);
  }
  testsupport::TempFolder home{"lq-scan-home"};
  testsupport::RuntimeFolder runtime{"lq-scan-runtime"};
};
inline OwnFolders ownFolders;

using testsupport::Alive;
using testsupport::ProcessesRunning;

inline bool HostToolsBuilt() {
  const char* dir = std::getenv("LQ_HOSTTOOLS_DIR");
  return dir && *dir;
}

// Answers the next message dialog and keeps its text: with the default
// button, or with the other one (Cancel) where the dialog shows one.
struct DialogRecorder {
  std::vector<String> messages;
  void AnswerNext(bool accept = true) {
    TestHooks::AnswerNextModalOf<gDialogWindow>([this, accept](gDialogWindow& dialog) {
      messages.push_back(dialog.Get<StaticText>("StaticText1")->Text());
      auto other = dialog.Get<PushButton>("PushButton3", 0);
      (accept || !other->Visible() ? dialog.Get<PushButton>("PushButton3", 1) : other)->Push();
    });
  }
};

// A Resources folder of the build's own files in which the two sibling
// applications are stand-ins that only note each start in launches.txt, so
// opening a scan window starts nothing that outlives the test. It is the
// application's Resources folder for the object's life.
class SiblingStandIns {
 public:
  explicit SiblingStandIns(const std::string& folder) : folder_(folder + "Resources/") {
    const char* real = std::getenv("LQ_RESOURCES_DIR");
    if (real) old_ = real;
    std::filesystem::create_directories(folder_);
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(old_, ignored))
      std::filesystem::create_symlink(entry.path(), folder_ + entry.path().filename().string(), ignored);
    for (const std::string name : {"Peekwell", "Titlewright"}) {
      const std::string bundle = folder_ + name + ".app/";
      std::filesystem::remove(folder_ + name + ".app", ignored);
      std::filesystem::create_directories(bundle);
      std::ofstream(bundle + name) << "#!/bin/sh\necho " << name << " >>'" << folder_ << "launches.txt'\n";
      std::filesystem::permissions(bundle + name, std::filesystem::perms::owner_all);
    }
    setenv("LQ_RESOURCES_DIR", folder_.c_str(), 1);
  }
  ~SiblingStandIns() { setenv("LQ_RESOURCES_DIR", old_.c_str(), 1); }
  // The stand-ins started so far, waiting a moment for detached starts.
  std::vector<std::string> Launches() const {
    WaitFor([&] { return std::filesystem::exists(folder_ + "launches.txt"); }, 3000);
    std::ifstream in(folder_ + "launches.txt");
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) names.push_back(line);
    return names;
  }

 private:
  std::string folder_, old_;
};

class ScanWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::EnsureTestApplication();
    if (!HostToolsBuilt()) GTEST_SKIP() << "LQ_HOSTTOOLS_DIR is not set: run through ctest";
    siblings_ = std::make_unique<SiblingStandIns>(temp_.path());
    // The custom-format file of a configuration folder of the test's own.
    if (const char* config = std::getenv("XDG_CONFIG_HOME")) oldConfig_ = config;
    setenv("XDG_CONFIG_HOME", (temp_.path() + "config").c_str(), 1);
    TestHooks::Reset();
    TestHooks::SetCloseUnansweredModals(true);
    hosttools::FixtureWriter fixture(temp_.path() + "machine/");
    fixture.Add("disk7", {{"model", "Example Stick"}, {"size", "16777216"}, {"table", "dos"}})
        .Add("disk7s1",
             {{"size", "8388608"}, {"type", "0x06"}, {"fs", "vfat"}, {"fsversion", "FAT16"}, {"label", "STICK"}})
        .Add("disk7s2", {{"size", "7340032"}, {"type", "0x83"}, {"fs", "ext4"}});
    ASSERT_TRUE(fixture.Write());
    setenv("LQ_HOSTTOOLS_FIXTURE", fixture.Folder().c_str(), 1);
    Settings::Override("DeviceDirectory", String(fixture.DeviceDirectory()));

    gDriveFunctions::gDrives = std::make_shared<gTypeValueArray>();
    AddRecord("disk7s1", "8388608", "512", "Example Stick");
    AddRecord("disk7s2", "7340032", "512", "Example Stick");

    using namespace gKestrelmoorGlobals1;
    gLogToScreen = false;
    logPath_ = temp_.path() + "log.txt";
    logfilestream = FolderItem(String(logPath_));
    TallowmereFunctions::gPrefs_SalvageFilter = "11111";
    TallowmereFunctions::salvageformats.clear();
  }

  void TearDown() override {
    for (Window* window : Window::OpenWindows()) window->Close();
    TestHooks::Reset();
    unsetenv("LQ_HOSTTOOLS_FIXTURE");
    Settings::ClearOverrides();
    gKestrelmoorGlobals1::logfilestream = FolderItem();
    TallowmereFunctions::salvageformats.clear();
    siblings_.reset();
    if (oldConfig_.empty())
      unsetenv("XDG_CONFIG_HOME");
    else
      setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
  }

  static void AddRecord(const String& name, const String& size, const String& blockSize, const String& title) {
    auto record = std::make_shared<gTypeValueClass>(name);
    record->SetProperty("Size", size);
    record->SetProperty("Preferred Block Size", blockSize);
    record->SetProperty("Drive Title", title);
    record->SetProperty("Mounted", "false");
    record->SetProperty("IOMediaIcon", "Removable.icns");
    gDriveFunctions::Drives().AddItem(record);
  }

  // Boot-disc mode with the scripted tools of tests/<folder>/fake-tools as
  // the Resources folder; the scripts read their lines from the folder made
  // here (FAKE_TOOL_DIR), which is returned.
  std::string UseScriptedTools(const std::string& folder) {
    using namespace gKestrelmoorGlobals1;
    gCDBuild = true;
    gSudo = gSudoKill = "";
    gCLIRoot =
        Str_EscapeChars(String(std::string(std::getenv("LQ_SOURCE_DIR")) + "/tests/" + folder + "/fake-tools")) + "/";
    ShellModule::gCLIPath = "/opt/R/";
    const std::string tools = temp_.path() + "tools/";
    std::filesystem::create_directories(tools);
    setenv("FAKE_TOOL_DIR", tools.c_str(), 1);
    return tools;
  }

  // The window once it knows its device's volume format, which it reads in
  // the background.
  std::shared_ptr<TallowmereWindow> Open(const String& device) {
    auto window = Window::New<TallowmereWindow>();
    if (window->Constructor(device)) {
      EXPECT_TRUE(WaitFor([&] { return window->VolumeFormatKnown(); }));
    }
    return window;
  }

  String LogText() const {
    QFile file(QString::fromStdString(logPath_));
    if (!file.open(QIODevice::ReadOnly)) return String();
    return String::FromQByteArray(file.readAll());
  }

  testsupport::TempFolder temp_{"lq-scan"};
  std::unique_ptr<SiblingStandIns> siblings_;
  std::string oldConfig_;
  std::string logPath_;
  DialogRecorder dialogs_;
};

}  // namespace scantest
