// The hand-off to the siblings and the preview clean-up in a real temporary
// folder whose path holds blanks and a non-ASCII letter: the real bash and rm,
// and siblings that are real programs noting what they were handed.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "core/FileSystem.h"
#include "platform/Paths.h"
#include "platform/StandardFolders.h"
#include "salvage/TallowmereFunctions.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/RuntimeFolder.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

testsupport::RuntimeFolder runtimeFolder("lq salvage \xC3\xA9");

std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

void touch(const std::string& path) { std::ofstream(path) << "x"; }

class HandOff : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(runtimeFolder.path().empty());
    if (const char* old = std::getenv("LQ_RESOURCES_DIR")) savedResources_ = old;
    FolderItem temporary = SpecialFolder::Temporary();
    ASSERT_FALSE(temporary.IsNull());
    tmp_ = temporary.POSIXPath().toStdString() + "/";
    ASSERT_EQ(tmp_.rfind(runtimeFolder.path(), 0), 0u) << tmp_;
    for (const auto& entry : fs::directory_iterator(tmp_)) fs::remove_all(entry.path());
  }
  void TearDown() override {
    if (savedResources_.empty())
      unsetenv("LQ_RESOURCES_DIR");
    else
      setenv("LQ_RESOURCES_DIR", savedResources_.c_str(), 1);
  }

  // A Resources folder of our own holding stand-in siblings: each notes, when
  // started, what "path.txt" held at that moment ("none" without one).
  void useSiblings(std::initializer_list<const char*> names) {
    fs::create_directories(resources_.path());
    setenv("LQ_RESOURCES_DIR", resources_.path().c_str(), 1);
    for (const char* name : names) {
      const std::string program = resources_ / name;
      std::ofstream(program) << "#!/bin/sh\n"
                                "{ cat '"
                             << tmp_
                             << "path.txt' 2>/dev/null || echo none; } > \"$0.ran.tmp\"\n"
                                "mv \"$0.ran.tmp\" \"$0.ran\"\n";
      chmod(program.c_str(), 0755);
    }
  }
  // What the sibling saw when it started; "" when it did not start (waits a
  // while for one expected to start).
  std::string ranWith(const std::string& name, bool expected = true) {
    const std::string record = resources_ / (name + ".ran");
    for (int i = 0; expected && i < 200 && !fs::exists(record); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::ifstream in(record);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(record);
    return text;
  }
  std::string handOffText() {
    std::ifstream in(tmp_ + "path.txt");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  std::string tmp_;
  std::string savedResources_;
  testsupport::TempFolder resources_{"lq siblings \xC3\xA9"};
  testsupport::MessageRecorder messages_;
};

TEST_F(HandOff, DeletesExactlyThePreviewFilesAndTheHandOffFile) {
  const std::string parent = fs::path(tmp_).parent_path().parent_path().string() + "/";
  for (const char* name : {"789012347891", "789012347891.jpg", "789012347891.tar.gz", "7890123478910",
                           "789012347891 -rf .", "789012347891\nsecond line", "path.txt",
                           // kept:
                           "78901234789.txt", "x789012347891.jpg", "path.txt.old", "Path.TXT", "keep me.doc"})
    touch(tmp_ + name);
  // A preview name on a folder is no preview file, and its contents stay.
  fs::create_directory(tmp_ + "789012347891.d");
  touch(tmp_ + "789012347891.d/inside");
  // A link is removed, never what it leads to.
  touch(parent + "789012347891.target");
  fs::create_symlink(parent + "789012347891.target", tmp_ + "789012347891.lnk");
  // The same names one folder up are not in the temporary folder.
  touch(parent + "path.txt");

  TallowmereFunctions::Salvage_RemovePreview();

  EXPECT_EQ(namesIn(tmp_), (std::set<std::string>{"78901234789.txt", "x789012347891.jpg", "path.txt.old", "Path.TXT",
                                                  "keep me.doc", "789012347891.d"}));
  EXPECT_TRUE(fs::exists(tmp_ + "789012347891.d/inside"));
  EXPECT_TRUE(fs::exists(parent + "789012347891.target"));
  EXPECT_TRUE(fs::exists(parent + "path.txt"));
  fs::remove(parent + "789012347891.target");
  fs::remove(parent + "path.txt");

  // Nothing left to delete: the failing rm commands go unnoticed.
  TallowmereFunctions::Salvage_RemovePreview();
  EXPECT_EQ(namesIn(tmp_).size(), 6u);
}

TEST_F(HandOff, WithoutATemporaryFolderNothingIsTouched) {
  if (geteuid() != 0) GTEST_SKIP() << "handing the temporary folder to another user needs root";
  touch(tmp_ + "789012347891.jpg");
  touch(tmp_ + "path.txt");
  // A folder that is not ours is no temporary folder of ours.
  ASSERT_EQ(chown(tmp_.c_str(), 4321, 4321), 0);
  EXPECT_TRUE(gKestrelmoorGlobals1::FS_TempFolder().IsNull());
  TallowmereFunctions::Salvage_RemovePreview();
  // Nor can a hand-off be written: the user is told and nothing starts.
  useSiblings({"Peekwell", "Titlewright"});
  messages_.Expect(2);
  const bool shown = TallowmereFunctions::Salvage_ShowPreview(FolderItem(String(tmp_ + "789012347891.jpg")));
  const bool renamed = TallowmereFunctions::Salvage_RenameFiles(FolderItem(String(tmp_)));
  ASSERT_EQ(chown(tmp_.c_str(), geteuid(), getegid()), 0);
  EXPECT_EQ(namesIn(tmp_), (std::set<std::string>{"789012347891.jpg", "path.txt"}));
  EXPECT_FALSE(shown);
  EXPECT_FALSE(renamed);
  EXPECT_EQ(messages_.messages(),
            (std::vector<std::string>{"The file cannot be previewed: the temporary folder cannot be written.",
                                      "The salvaged files cannot be given new names: the temporary folder cannot be "
                                      "written."}));
  EXPECT_EQ(ranWith("Peekwell", false), "");
  EXPECT_EQ(ranWith("Titlewright", false), "");
}

TEST_F(HandOff, AHandOffIsOneLineNamingTheItemAndStartsOnlyItsSibling) {
  useSiblings({"Peekwell", "Titlewright"});
  const std::string name = "789012347891-1-2-3 it's \"odd\" $HOME \xC3\xA9\nx.jpg";
  touch(tmp_ + name);
  const FolderItem file(String(tmp_ + name));
  ASSERT_TRUE(TallowmereFunctions::Salvage_ShowPreview(file));
  const std::string line = handOffText();
  EXPECT_EQ(line, file.ShellPath().bytes() + "\n");
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
  EXPECT_EQ(FolderItem::FromShellPath(String(line).trim()).POSIXPath().bytes(), tmp_ + name);
  EXPECT_EQ(ranWith("Peekwell"), line);
  EXPECT_EQ(ranWith("Titlewright", false), "");

  // The salvage folder goes to the renamer the same way, replacing the file.
  testsupport::TempFolder output("lq salvage out");
  ASSERT_TRUE(TallowmereFunctions::Salvage_RenameFiles(FolderItem(String(output.path()))));
  EXPECT_EQ(FolderItem::FromShellPath(String(handOffText()).trim()).POSIXPath().bytes() + "/", output.path());
  EXPECT_EQ(ranWith("Titlewright"), handOffText());
  EXPECT_EQ(ranWith("Peekwell", false), "");
  EXPECT_TRUE(messages_.messages().empty());
  EXPECT_EQ(namesIn(tmp_), (std::set<std::string>{name, "path.txt"}));
}

// The renamer learns where to open, over the scan window that salvaged, from
// its launch's environment; the hand-off file stays the one line. A launch
// without a place passes none on, whatever the application's own
// environment holds.
TEST_F(HandOff, TheRenamerIsLaunchedWithThePlaceOfTheWindowThatSalvaged) {
  useSiblings({"Titlewright"});
  std::ofstream(resources_ / "Titlewright") << "#!/bin/sh\n"
                                               "echo \"${LQ_OPEN_OVER-none}\" > \"$0.ran.tmp\"\n"
                                               "mv \"$0.ran.tmp\" \"$0.ran\"\n";
  testsupport::TempFolder output("lq salvage out");
  ASSERT_TRUE(TallowmereFunctions::Salvage_RenameFiles(FolderItem(String(output.path())), QRect(120, 80, 800, 600)));
  EXPECT_EQ(ranWith("Titlewright"), "120,80,800,600\n");
  const std::string line = handOffText();
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);

  setenv("LQ_OPEN_OVER", "1,2,3,4", 1);
  ASSERT_TRUE(TallowmereFunctions::Salvage_RenameFiles(FolderItem(String(output.path()))));
  unsetenv("LQ_OPEN_OVER");
  EXPECT_EQ(ranWith("Titlewright"), "none\n");
  EXPECT_TRUE(messages_.messages().empty());
}

TEST_F(HandOff, AHandOffThatCannotBeWrittenIsToldAndStartsNothing) {
  useSiblings({"Peekwell", "Titlewright"});
  // A folder in the hand-off file's place cannot be replaced.
  fs::create_directories(tmp_ + "path.txt/held");
  messages_.Expect(1);
  EXPECT_FALSE(TallowmereFunctions::Salvage_RenameFiles(FolderItem(String(tmp_))));
  EXPECT_EQ(messages_.messages().size(), 1u);
  EXPECT_EQ(ranWith("Titlewright", false), "");
  EXPECT_TRUE(fs::exists(tmp_ + "path.txt/held"));
  EXPECT_EQ(namesIn(tmp_), std::set<std::string>{"path.txt"}) << "no half-written hand-off is left";
}

TEST_F(HandOff, OpeningAScanWindowClearsAnOldHandOffBeforeTheSiblingsStart) {
  useSiblings({"Peekwell", "Titlewright"});
  std::ofstream(tmp_ + "path.txt") << "/old/file.jpg\n";
  TallowmereFunctions::Salvage_PrelaunchSubApps();
  EXPECT_EQ(ranWith("Peekwell"), "none\n");
  EXPECT_EQ(ranWith("Titlewright"), "none\n");
  EXPECT_TRUE(namesIn(tmp_).empty());

  // One that cannot be deleted is set aside under the time of the opening:
  // hour, day of the year, second, minute.
  fs::create_directories(tmp_ + "path.txt/held");
  const QDateTime opened(QDate(2026, 2, 1), QTime(9, 5, 7));
  EXPECT_EQ(TallowmereFunctions::Salvage_LeftoverHandOffName(opened).bytes(), "93275");
  EXPECT_EQ(TallowmereFunctions::Salvage_LeftoverHandOffName(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 0))).bytes(),
            "23365059");
  TallowmereFunctions::Salvage_PrelaunchSubApps(opened);
  EXPECT_EQ(namesIn(tmp_), std::set<std::string>{"93275"});
  EXPECT_TRUE(fs::exists(tmp_ + "93275/held"));
  EXPECT_EQ(ranWith("Peekwell"), "none\n");
  EXPECT_EQ(ranWith("Titlewright"), "none\n");
  EXPECT_TRUE(messages_.messages().empty());
}

TEST_F(HandOff, AMissingSiblingIsToldOnceAndTheOtherStillStarts) {
  useSiblings({"Titlewright"});
  messages_.Expect(1);
  TallowmereFunctions::Salvage_PrelaunchSubApps();
  EXPECT_EQ(ranWith("Titlewright"), "none\n");
  EXPECT_EQ(messages_.messages(), std::vector<std::string>{"Critical Error: Peekwell.app could not be located"});

  // A preview goes on as far as it can: the hand-off stays for a later start.
  messages_.Expect(1);
  touch(tmp_ + "789012347891.txt");
  EXPECT_FALSE(TallowmereFunctions::Salvage_ShowPreview(FolderItem(String(tmp_ + "789012347891.txt"))));
  EXPECT_EQ(messages_.messages().size(), 2u);
  EXPECT_EQ(handOffText(), FolderItem(String(tmp_ + "789012347891.txt")).ShellPath().bytes() + "\n");
}

// Two scan windows preview at once: each clears only its own files, and the
// hand-off file only when it names one of them.
TEST_F(HandOff, TwoWindowsPreviewsDoNotTouchEachOther) {
  using namespace TallowmereFunctions;
  useSiblings({"Peekwell"});
  const String first = Salvage_NewPreviewOwner(), second = Salvage_NewPreviewOwner();
  EXPECT_NE(first, second);
  const String a1 = Salvage_NewPreviewName(first), a2 = Salvage_NewPreviewName(first);
  const String b1 = Salvage_NewPreviewName(second);
  for (const String& name : {first, second, a1, a2, b1}) EXPECT_TRUE(name.startsWith(kPreviewFilePrefix)) << name;
  EXPECT_NE(a1, a2);
  EXPECT_FALSE(b1.bytes().starts_with(first.bytes()));
  EXPECT_FALSE(a1.bytes().starts_with(second.bytes()));

  for (const String& name : {a1 + ".jpg", a2, b1 + ".pdf"}) touch(tmp_ + name.bytes());
  touch(tmp_ + "789012347891.jpg");  // an older run's preview: left to the clean-up at quit
  ASSERT_TRUE(Salvage_ShowPreview(FolderItem(String(tmp_ + b1.bytes() + ".pdf"))));
  ranWith("Peekwell");

  Salvage_RemovePreview(first);
  EXPECT_EQ(namesIn(tmp_), (std::set<std::string>{b1.bytes() + ".pdf", "789012347891.jpg", "path.txt"}));
  Salvage_RemovePreview(String("789012347891*"));  // not an owner: removes nothing
  Salvage_RemovePreview(String("789012347891-"));
  EXPECT_EQ(namesIn(tmp_).size(), 3u);
  Salvage_RemovePreview(second);
  EXPECT_EQ(namesIn(tmp_), std::set<std::string>{"789012347891.jpg"});
  Salvage_RemovePreview();
  EXPECT_TRUE(namesIn(tmp_).empty());
}

}  // namespace
