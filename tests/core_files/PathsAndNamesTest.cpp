// Paths as shell words run through the real bash, names made unique in real
// folders, and the flags and ids of real files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>

#include "core/FileSystem.h"
#include "core/GlobalState.h"
#include "core/StringRoutines.h"
#include "platform/ShellCommand.h"
#include "platform/Thread.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

using namespace gKestrelmoorGlobals1;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

// Every byte value a file name may hold: 1..255 without "/".
std::string everyNameByte() {
  std::string name;
  for (int c = 1; c < 256; ++c)
    if (c != '/') name += static_cast<char>(c);
  return name;
}

TEST(ShellWords, EveryByteOfAFileOrFolderNameSurvivesBash) {
  TempFolder temp;
  // A name of 254 bytes: every byte but NUL and "/", each once.
  const std::string name = everyNameByte();
  ASSERT_EQ(name.size(), 254u);
  ASSERT_TRUE(std::filesystem::create_directory(temp.path() + name));
  WriteFile(temp.path() + name + "/" + name, "file content");
  WriteFile(temp.path() + name + "/plain", "folder content");

  FolderItem folder(String::FromBytes(temp.path() + name));
  FolderItem file = folder.Child(String::FromBytes(name));
  ASSERT_TRUE(file.Exists());

  String fileWord = FS_FolderItemToEscapedUnixPath(file);
  String folderWord = FS_FolderItemToEscapedUnixPath(folder);
  EXPECT_FALSE(fileWord.endsWith("/")) << "a file's word has no trailing /";
  EXPECT_TRUE(folderWord.endsWith("'/")) << "a folder's word is followed by /";

  // The words reach the file through bash, and the folder's word takes a name directly.
  EXPECT_EQ(ShellCommand::Run("cat " + fileWord).output.bytes(), "file content");
  EXPECT_EQ(ShellCommand::Run("cat " + folderWord + "plain").output.bytes(), "folder content");
  // A pattern appended to a folder's word expands inside that folder only.
  EXPECT_EQ(ShellCommand::Run("cat " + folderWord + "pla*").output.bytes(), "folder content");
  // Nothing in the name was taken as shell text.
  EXPECT_EQ(ShellCommand::Run("printf %s " + fileWord + " | od -An -v -tx1 | tr -d ' \\n'").output.bytes(), [&] {
    std::string hex;
    char cell[3];
    for (unsigned char c : temp.path() + name + "/" + name) {
      snprintf(cell, sizeof cell, "%02x", c);
      hex += cell;
    }
    return hex;
  }());
}

TEST(ShellWords, PlainAndQuotedPathsOfRootFilesFoldersAndNull) {
  TempFolder temp;
  WriteFile(temp.path() + "a b.txt", "x");
  std::filesystem::create_directory(temp.path() + "dir");
  FolderItem file(String(temp.path() + "a b.txt"));
  FolderItem dir(String(temp.path() + "dir"));

  EXPECT_EQ(FS_FolderItemToUnescapedUnixPath(FolderItem()), "");
  EXPECT_EQ(FS_FolderItemToEscapedUnixPath(FolderItem()), "");
  EXPECT_EQ(FS_FolderItemToUnescapedUnixPath(FolderItem("/")), "/");
  EXPECT_EQ(FS_FolderItemToUnescapedUnixPath(file).bytes(), temp.path() + "a b.txt");
  EXPECT_EQ(FS_FolderItemToUnescapedUnixPath(dir).bytes(), temp.path() + "dir/");
  EXPECT_EQ(FS_FolderItemToEscapedUnixPath(dir), Str_EscapeChars(String(temp.path() + "dir")) + "/");
  // The root volume's word is its mount point "/", followed by "/" as every folder's.
  EXPECT_EQ(FS_FolderItemToEscapedUnixPath(FolderItem("/")), "$'/'/");
}

TEST(ShellWords, ShellPathsReadBackIntoItems) {
  TempFolder temp;
  const std::string name = "it's a \"file\" $(x) `y` *.txt";
  WriteFile(temp.path() + name, "x");
  FolderItem file(String(temp.path() + name));
  EXPECT_EQ(FS_FileFromUnixPath(file.ShellPath()), file);
  EXPECT_EQ(FS_FileFromUnixPath(String(temp.path() + "plain.txt")).POSIXPath().bytes(), temp.path() + "plain.txt");
}

// mount lines as the stand-in writes them, with the device directory in place of /dev/.
TEST(MountLines, TheWholeDeviceFieldPicksTheLine) {
  const String devdir = "/run/lq dev/";
  const String listing =
      "/run/lq dev/disk1s10 on /media/ten (msdos, local)\r"
      "/run/lq dev/disk1s1 on /media/one (msdos, local, nodev)\r"
      "/run/lq dev/disk2s1 on /media/Back on Track (hfs, local)\r"
      "/run/lq dev/disk3s1 on /media/odd (1) name (ntfs, local)\n"
      "/run/lq dev/disk4s1 on /media/crlf (ntfs, local)\r\n"
      "tmpfs on /run/lq dev/disk5s1x (tmpfs)\r";
  struct Case {
    const char* device;
    const char* mountPoint;
  } cases[] = {
      {"disk1s1", "/media/one"},  // not disk1s10, listed first
      {"disk1s10", "/media/ten"},
      {"DISK1S1", "/media/one"},            // names compare ignoring case
      {"disk1", ""},                        // a whole disk is not its partitions
      {"disk2s1", "/media/Back on Track"},  // " on " inside the mount point
      {"disk3s1", "/media/odd (1) name"},   // "(" inside the mount point
      {"disk4s1", "/media/crlf"},
      {"disk5s1", ""},  // only the device field counts
      {"disk9s1", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FS_MountPointOf(listing, devdir, c.device), c.mountPoint) << c.device;
}

// Log lines go to a file of ours for these tests.
class LoggedNames : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(temp_.path() + "log.txt", "");
    logfilestream = FolderItem(String(temp_.path() + "log.txt"));
    gLogToScreen = false;
    std::filesystem::create_directory(temp_.path() + "out");
    folder_ = FolderItem(String(temp_.path() + "out"));
  }
  void TearDown() override { logfilestream = FolderItem(); }

  void touch(const std::string& name) { WriteFile(temp_.path() + "out/" + name, ""); }
  std::vector<std::string> logMessages() {
    std::vector<std::string> messages;
    std::string text = ReadFile(temp_.path() + "log.txt");
    std::replace(text.begin(), text.end(), '\r', '\n');
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      if (line.empty()) continue;
      size_t dash = line.find(" - ");
      messages.push_back(dash == std::string::npos ? line : line.substr(dash + 3));
    }
    return messages;
  }

  TempFolder temp_;
  FolderItem folder_;
};

TEST_F(LoggedNames, UniqueNameCountsPastTakenNamesAndLogsEachTry) {
  touch("report.txt");
  touch("report 1.txt");
  EXPECT_EQ(FS_GetUniqueFileName("report.txt", folder_), "report 2.txt");
  EXPECT_EQ(logMessages(), (std::vector<std::string>{"FS_GetUniqueFileName report.txt " + temp_.path() + "out",
                                                     "FS_GetUniqueFileName(loop)_report 1.txt",
                                                     "FS_GetUniqueFileName(loop)_report 2.txt"}));
}

TEST_F(LoggedNames, UniqueNameSplitsAtTheLastDot) {
  struct Case {
    const char* taken;
    const char* expected;
  } cases[] = {
      {"archive.tar.gz", "archive.tar 1.gz"},
      {".profile", " 1.profile"},
      {"notes.", "notes 1"},
      {"report", "report 1"},
  };
  for (const Case& c : cases) {
    touch(c.taken);
    EXPECT_EQ(FS_GetUniqueFileName(c.taken, folder_), c.expected) << c.taken;
  }
  EXPECT_EQ(FS_GetUniqueFileName("free.txt", folder_), "free.txt");
}

// Without a folder to be unique in there is no name: the bare one would be
// written relative to whatever the working folder is.
TEST_F(LoggedNames, UniqueNameWithoutAFolderIsAnError) {
  touch("report");
  const FolderItem missing(String(temp_.path() + "missing")), file = folder_.Child("report");
  for (const FolderItem& where : {missing, FolderItem(), file}) {
    SCOPED_TRACE(where.AbsolutePath().toStdString());
    EXPECT_FALSE(FS_GetUniqueFileName("report", where).has_value());
  }
  std::vector<std::string> log = logMessages();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1], "FS_GetUniqueFileName report ");
}

bool runEventsUntil(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// The salvage worker asks for names while the interface keeps running: the
// search gives way after every name it tries, and can be stopped there.
TEST_F(LoggedNames, UniqueNameSearchGivesWayToOtherThreadsAtEveryTry) {
  touch("clip.mov");
  for (int n = 1; n < 50; ++n) touch("clip " + std::to_string(n) + ".mov");
  std::optional<String> found;
  int otherTurns = 0, turnsWhenFound = -1;
  Thread search([&] {
    found = FS_GetUniqueFileName("clip.mov", folder_);
    turnsWhenFound = otherTurns;
  });
  Thread other([&] {
    while (turnsWhenFound < 0) {
      ++otherTurns;
      Thread::Yield();
    }
  });
  search.Run();
  other.Run();
  ASSERT_TRUE(
      runEventsUntil([&] { return search.State() == Thread::kNotRunning && other.State() == Thread::kNotRunning; }));
  EXPECT_EQ(found, "clip 50.mov");
  EXPECT_GE(turnsWhenFound, 49);

  // Killed in the middle of a search, the thread unwinds at its next try.
  for (int n = 50; n < 5000; ++n) touch("clip " + std::to_string(n) + ".mov");
  bool finished = false;
  Thread endless([&] { finished = FS_GetUniqueFileName("clip.mov", folder_).has_value(); });
  endless.Run();
  ASSERT_TRUE(runEventsUntil([&] { return endless.State() != Thread::kNotRunning; }));
  QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  endless.Kill();
  EXPECT_EQ(endless.State(), Thread::kNotRunning);
  EXPECT_FALSE(finished);
}

TEST(Names, ExtensionsAndCleanNames) {
  struct Case {
    const char* name;
    const char* extension;
  } cases[] = {{"notes", ""}, {"notes.", ""}, {".profile", "profile"}, {"archive.tar.gz", "gz"}, {"a.JPG", "JPG"}};
  for (const Case& c : cases) EXPECT_EQ(FS_GetExtension(FolderItem(String("/tmp/") + c.name)), c.extension) << c.name;
  EXPECT_EQ(FS_GetExtension(FolderItem()), "");
  EXPECT_EQ(FS_MakeCleanFileName("Scan 12/17/2026 10:05:07"), "Scan 12-17-2026 10-05-07");
  EXPECT_EQ(FS_MakeCleanFileName("Salvage 17/12/2026 10:05", "_"), "Salvage 17_12_2026 10_05");
}

TEST(FileFacts, FinderFlagsOwnerAndGroupOfRealFiles) {
  TempFolder temp;
  WriteFile(temp.path() + "plain", "x");
  WriteFile(temp.path() + ".hidden", "x");
  std::filesystem::create_symlink(temp.path() + "plain", temp.path() + "link");
  std::filesystem::create_symlink(temp.path() + "plain", temp.path() + ".hiddenlink");
  auto item = [&](const char* name) { return FolderItem(String(temp.path() + name)); };

  EXPECT_EQ(FS_FinderFlags(item("plain")), 0);
  EXPECT_EQ(FS_FinderFlags(item(".hidden")), 16384);
  EXPECT_EQ(FS_FinderFlags(item("link")), 32768);
  EXPECT_EQ(FS_FinderFlags(item(".hiddenlink")), 16384 + 32768);
  EXPECT_EQ(FS_FinderFlags(item("missing")), 0);
  EXPECT_EQ(FS_FinderFlags(FolderItem()), 0);

  EXPECT_EQ(FS_UserID(item("missing")), 0);
  EXPECT_EQ(FS_GroupID(FolderItem()), 0);
  EXPECT_EQ(FS_UserID(item("plain")), static_cast<int32_t>(geteuid()));
  if (geteuid() == 0) {
    ASSERT_EQ(chown((temp.path() + "plain").c_str(), 1234, 5678), 0);
    EXPECT_EQ(FS_UserID(item("plain")), 1234);
    EXPECT_EQ(FS_GroupID(item("plain")), 5678);
  }

  // Locked (the immutable attribute) where the file system and our rights allow it.
  FolderItem hidden = item(".hidden");
  if (hidden.SetLocked(true)) {
    EXPECT_EQ(FS_FinderFlags(hidden), 20480);
    hidden.SetLocked(false);
  } else {
    GTEST_SKIP() << "the immutable attribute cannot be set here";
  }
}

TEST(FileFacts, RootsAndSizesOfOrdinaryFolders) {
  TempFolder temp;
  FolderItem file(String(temp.path() + "f"));
  WriteFile(temp.path() + "f", "x");
  FolderItem root = FS_GetRoot(file);
  EXPECT_EQ(root, file.VolumeRoot());
  EXPECT_TRUE(FS_GetRoot(root) == root);
  EXPECT_TRUE(FS_GetRoot(FolderItem()).IsNull());
  EXPECT_EQ(FS_GetTotalSpace(file), file.VolumeTotalBytes());
  EXPECT_GT(FS_GetTotalSpace(file), 0u);
  EXPECT_EQ(FS_GetTotalSpace(FolderItem()), 0u);
  EXPECT_EQ(FS_WindowsGetDriveType(file), "Unknown");
  EXPECT_EQ(FS_WindowsGetVolumeName(file), "");
  EXPECT_EQ(FS_WindowsGetVolumeSerial(file), "");
}

}  // namespace
