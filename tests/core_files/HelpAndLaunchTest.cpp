// Help pages and sibling applications from a Resources folder of our own:
// the desktop is recorded, messages are answered through the test hooks, and
// the siblings are real programs started as processes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "core/FileSystem.h"
#include "core/HelpAndLaunch.h"
#include "core/GlobalState.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/StandardFolders.h"
#include "platform/gui/TestHooks.h"
#include "tests/support/FileBytes.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TempFolder.h"

using namespace gKestrelmoorGlobals1;
using testsupport::MessageRecorder;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

class OwnResources : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("LQ_RESOURCES_DIR")) saved_ = old;
    resources_ = temp_.path() + "Resources/";
    std::filesystem::create_directories(resources_ + "HelpFiles");
    WriteFile(resources_ + "HelpFiles/index.html", "<html></html>");
    setenv("LQ_RESOURCES_DIR", resources_.c_str(), 1);
    TestHooks::RecordDesktopOpens(true);
    gDoQuit = false;
  }
  void TearDown() override {
    gDoQuit = false;
    if (saved_.empty())
      unsetenv("LQ_RESOURCES_DIR");
    else
      setenv("LQ_RESOURCES_DIR", saved_.c_str(), 1);
    Settings::ClearOverrides();
  }

  // A sibling that notes its working folder and device directory, then ends.
  void writeSibling(const std::string& relativePath) {
    std::string path = resources_ + relativePath;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFile(path,
              "#!/bin/sh\nprintf '%s\\n%s\\n' \"$(pwd)\" \"$LQ_DEVICE_DIR\" > \"$0.ran.tmp\"\nmv \"$0.ran.tmp\" "
              "\"$0.ran\"\n");
    chmod(path.c_str(), 0755);
  }
  bool waitForFile(const std::string& path) {
    for (int i = 0; i < 100 && !std::filesystem::exists(path); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return std::filesystem::exists(path);
  }

  TempFolder temp_;
  std::string resources_, saved_;
  MessageRecorder messages_;
};

TEST_F(OwnResources, HelpPagesOpenFromHelpFilesUnlessQuitting) {
  FS_ShowHelp("index.html");
  FS_ShowHelp("missing.html");
  FS_ShowHelp("../HelpFiles/index.html");  // a page name stays inside HelpFiles
  gDoQuit = true;
  FS_ShowHelp("index.html");
  FS_ShowHelp("HTTP://www.example.invalid/help");  // addresses open even while quitting
  EXPECT_EQ(TestHooks::DesktopOpens(),
            (std::vector<String>{String(resources_ + "HelpFiles/index.html"), "HTTP://www.example.invalid/help"}));
  EXPECT_TRUE(messages_.messages().empty());
  EXPECT_TRUE(TestHooks::ModalTitles().empty());
}

TEST_F(OwnResources, MissingHelpFolderOpensNothingAndSaysNothing) {
  std::filesystem::remove_all(resources_ + "HelpFiles");
  FS_ShowHelp("index.html");
  EXPECT_TRUE(TestHooks::DesktopOpens().empty());
  EXPECT_TRUE(TestHooks::ModalTitles().empty());
}

TEST_F(OwnResources, MissingResourcesFolderIsToldAtEveryLookup) {
  setenv("LQ_RESOURCES_DIR", (temp_.path() + "nowhere/").c_str(), 1);
  messages_.Expect(4);
  FolderItem resources = FS_GetResourcesFolder();
  EXPECT_EQ(resources.POSIXPath().bytes(), temp_.path() + "nowhere");  // still handed out
  FS_ShowHelp("index.html");
  EXPECT_FALSE(FS_LaunchSubApp("Peekwell.app"));
  EXPECT_EQ(messages_.messages(), (std::vector<std::string>{"Critical Error: The Resources Folder Was not Found",
                                                            "Critical Error: The Resources Folder Was not Found",
                                                            "Critical Error: The Resources Folder Was not Found",
                                                            "Critical Error: Resources folder not found"}));
  EXPECT_TRUE(TestHooks::DesktopOpens().empty());
}

TEST_F(OwnResources, SiblingsStartAsProgramsOrBundles) {
  writeSibling("Peekwell");                     // a plain program, asked for by its bundle name
  writeSibling("Titlewright.app/Titlewright");  // a bundle folder with its program inside
  Settings::Override("DeviceDirectory", String(temp_.path() + "dev"));
  EXPECT_TRUE(FS_LaunchSubApp("Peekwell.app"));
  EXPECT_TRUE(FS_LaunchSubApp("Titlewright.app"));
  ASSERT_TRUE(waitForFile(resources_ + "Peekwell.ran"));
  ASSERT_TRUE(waitForFile(resources_ + "Titlewright.app/Titlewright.ran"));
  // Started in their own folder, with the environment every child gets.
  EXPECT_EQ(ReadFile(resources_ + "Peekwell.ran"),
            resources_.substr(0, resources_.size() - 1) + "\n" + temp_.path() + "dev/\n");
  EXPECT_EQ(ReadFile(resources_ + "Titlewright.app/Titlewright.ran"),
            resources_ + "Titlewright.app\n" + temp_.path() + "dev/\n");
  EXPECT_TRUE(messages_.messages().empty());
}

TEST_F(OwnResources, MissingOrUnstartableSiblings) {
  messages_.Expect(1);
  EXPECT_FALSE(FS_LaunchSubApp("Titlewright.app"));
  EXPECT_EQ(messages_.messages(), (std::vector<std::string>{"Critical Error: Titlewright.app could not be located"}));

  // A bundle without a program: the desktop is asked to open it, and that is no launch.
  std::filesystem::create_directories(resources_ + "Peekwell.app");
  EXPECT_FALSE(FS_LaunchSubApp("Peekwell.app"));
  EXPECT_EQ(TestHooks::DesktopOpens(), (std::vector<String>{String(resources_ + "Peekwell.app")}));
}

// The logo and Help > Visit Website: a desktop without a browser leaves the
// user the address.
TEST_F(OwnResources, TheWebSiteOpensOrItsAddressIsShown) {
  Settings::Override("MakerWebsite", "https://example.org/lanternquay/");
  FS_ShowMakerWebsite();
  EXPECT_EQ(TestHooks::DesktopOpens(), (std::vector<String>{"https://example.org/lanternquay/"}));
  EXPECT_TRUE(messages_.messages().empty());

  TestHooks::RecordDesktopOpens(true, false);
  messages_.Expect(1);
  FS_ShowMakerWebsite();
  ASSERT_EQ(messages_.messages().size(), 1u);
  EXPECT_NE(messages_.messages()[0].find("https://example.org/lanternquay/"), std::string::npos)
      << messages_.messages()[0];
}

TEST_F(OwnResources, TemporaryAndOutputFolders) {
  FolderItem temporary = FS_TempFolder();
  ASSERT_FALSE(temporary.IsNull());
  EXPECT_EQ(temporary, SpecialFolder::Temporary());
  EXPECT_TRUE(temporary.POSIXPath().startsWith(PrivateRuntimeFolderPath()));
  struct stat info {};
  ASSERT_EQ(stat(temporary.POSIXPath().data(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u) << "preview and hand-off files are ours alone";

  // With the mount program present dialogs start at their own default place;
  // without it, at the removable-media folder.
  WriteFile(temp_.path() + "mount", "");
  Settings::Override("MountProgramPath", String(temp_.path() + "mount"));
  EXPECT_TRUE(FS_GetMountAbilityStatus());
  EXPECT_TRUE(FS_GetOutputDefaultFolder().IsNull());
  Settings::Override("MountProgramPath", String(temp_.path() + "no-mount"));
  Settings::Override("RemovableMediaFolder", String(temp_.path() + "media"));
  EXPECT_FALSE(FS_GetMountAbilityStatus());
  EXPECT_EQ(FS_GetOutputDefaultFolder().POSIXPath().bytes(), temp_.path() + "media");
}

}  // namespace
