// The salvage's folders and files on a real disk: the dated output folder,
// one folder per type, File<n> names made new with an exclusive create,
// nothing made outside the output folder, everything made in the folder held
// whatever is mounted on its path, and the files that hold nothing removed.
#include "salvage/SalvageOutput.h"

#include <gtest/gtest.h>
#include <QLocale>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/LogWindow.h"
#include "salvage/SalvageTexts.h"
#include "tests/support/SmallTmpfs.h"
#include "tests/support/TempFolder.h"
#include "tools/common/OutputFile.h"

namespace {

namespace fs = std::filesystem;

SalvageItem Item(const String& type, const String& extension) {
  SalvageItem item;
  item.type = type;
  item.extension = extension;
  return item;
}

class SalvageOutputTest : public ::testing::Test {
 protected:
  void SetUp() override { LogWindow::TakeScreenEntries(); }

  static HeldFolder Held(const std::string& folder) {
    int error = 0;
    auto held = HeldFolder::Open(String(folder), &error);
    EXPECT_TRUE(held) << folder << ": " << error;
    return std::move(*held);
  }
  SalvageOutput Make() {
    String problem;
    auto output = SalvageOutput::Create(Held(temp_.path()), now_, &problem);
    EXPECT_TRUE(output) << problem.toStdString();
    return std::move(*output);
  }
  // The path an answer for the tool names, checked to carry the identity of what lies there.
  static String PathIn(const ExtractionDialogue::OutputFile& made) {
    const auto named = toolio::ParseOutputFileAnswer(made.path.toStdString());
    EXPECT_EQ(named.made, toolio::FileIdentityAt(named.path)) << made.path;
    return String(named.path);
  }

  const QDateTime now_{QDate(2009, 1, 5), QTime(10, 30)};
  testsupport::TempFolder temp_{"lq-salvage-out"};
};

TEST_F(SalvageOutputTest, EachSalvageGetsItsOwnDatedFolderAndTheNumbersRunOn) {
  const String name = SalvageOutput::FolderName(now_);
  EXPECT_EQ(name, "Salvage " + String::FromQString(QLocale().toString(now_.date(), QLocale::LongFormat)));

  uint64_t counter = 0;
  SalvageOutput first = Make();
  EXPECT_EQ(first.Folder().Name(), name);
  const auto a = first.MakeFile(Item("JPEG Image", "jpg"), counter);
  const auto b = first.MakeFile(Item("JPEG Image", "none"), counter);
  SalvageOutput second = Make();
  EXPECT_EQ(second.Folder().Name(), name + " 1");
  const auto c = second.MakeFile(Item("PDF", "pdf"), counter);

  EXPECT_EQ(PathIn(a), first.Folder().POSIXPath() + "/JPEG Image/File1.jpg");
  EXPECT_EQ(a.shown, "JPEG Image/File1.jpg");
  EXPECT_EQ(PathIn(b), first.Folder().POSIXPath() + "/JPEG Image/File2.none");
  EXPECT_EQ(PathIn(c), second.Folder().POSIXPath() + "/PDF/File3.pdf");
  for (const auto* file : {&a, &b, &c}) {
    struct stat info {};
    ASSERT_EQ(lstat(PathIn(*file).data(), &info), 0) << file->path;
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_size, 0) << "made empty for the tool to fill";
  }
}

TEST_F(SalvageOutputTest, ANameAlreadyTakenIsPassedOverNeverOverwritten) {
  SalvageOutput output = Make();
  fs::create_directory(output.Folder().POSIXPath().bytes() + "/PDF");
  std::ofstream(output.Folder().POSIXPath().bytes() + "/PDF/File1.pdf") << "someone else's";
  uint64_t counter = 0;
  const auto made = output.MakeFile(Item("PDF", "pdf"), counter);
  EXPECT_TRUE(PathIn(made).endsWith("/PDF/File2.pdf")) << made.path;
  EXPECT_EQ(counter, 2u);
  std::ifstream in(output.Folder().POSIXPath().bytes() + "/PDF/File1.pdf");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone else's");
}

TEST_F(SalvageOutputTest, NothingIsMadeOutsideTheOutputFolder) {
  SalvageOutput output = Make();
  testsupport::TempFolder elsewhere{"lq-salvage-elsewhere"};
  fs::create_directory_symlink(elsewhere.path(), output.Folder().POSIXPath().bytes() + "/Linked");
  uint64_t counter = 0;
  struct Case {
    const char* type;
    const char* problem;
  } cases[] = {{"Linked", "would not lie inside the output folder"},
               {"..", "cannot name a folder"},
               {"", "cannot name a folder"}};
  for (const Case& c : cases) {
    const auto made = output.MakeFile(Item(c.type, "jpg"), counter);
    EXPECT_TRUE(made.path.empty()) << c.type;
    EXPECT_TRUE(made.problem.contains(c.problem)) << made.problem;
  }
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
  // A "/" in a type stays inside its one folder name.
  const auto slashed = output.MakeFile(Item("a/b", "jpg"), counter);
  EXPECT_TRUE(PathIn(slashed).contains("/a:b/File")) << slashed.path;
}

TEST_F(SalvageOutputTest, AFolderThatCannotBeMadeIsToldWithItsReason) {
  int error = 0;
  EXPECT_FALSE(HeldFolder::Open(String(temp_.path() + "missing"), &error));
  EXPECT_EQ(error, FileError::NotFound);
  if (geteuid() == 0) return;  // root writes into a read-only folder all the same
  fs::create_directory(temp_.path() + "locked");
  fs::permissions(temp_.path() + "locked", fs::perms::owner_read | fs::perms::owner_exec);
  String problem;
  EXPECT_FALSE(SalvageOutput::Create(Held(temp_.path() + "locked"), now_, &problem));
  EXPECT_TRUE(problem.contains("permission denied")) << problem;
}

// The folder is held from the moment it is checked: a tmpfs mounted over its
// path afterwards gets nothing, everything lands in the folder held, and once
// the path no longer leads to the output folder no more files are made.
TEST_F(SalvageOutputTest, EverythingIsMadeInTheFolderHeldWhateverIsMountedOnItsPath) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  const std::string chosen = temp_.path() + "stick/";
  fs::create_directory(chosen);
  HeldFolder held = Held(chosen);
  testsupport::SmallTmpfs over(chosen, "1m");
  ASSERT_TRUE(over.mounted()) << over.error();
  String problem;
  auto output = SalvageOutput::Create(std::move(held), now_, &problem);
  ASSERT_TRUE(output) << problem;
  EXPECT_TRUE(fs::is_empty(chosen)) << "nothing in the tmpfs";
  EXPECT_FALSE(output->StillAtItsPath());
  uint64_t counter = 0;
  const auto made = output->MakeFile(Item("JPEG Image", "jpg"), counter);
  EXPECT_TRUE(made.folderMoved);
  EXPECT_TRUE(made.path.empty());
  EXPECT_TRUE(made.problem.contains("is not the folder the files were being salvaged into")) << made.problem;
  EXPECT_TRUE(fs::is_empty(chosen)) << "nothing in the tmpfs";
}

// Only a file made here, still that file, with nothing but zeros in it (or
// nothing at all) is removed.
TEST_F(SalvageOutputTest, OnlyTheFilesMadeHereThatHoldNothingAreRemoved) {
  SalvageOutput output = Make();
  uint64_t counter = 0;
  std::vector<String> shown;
  for (int i = 0; i < 4; ++i) shown.push_back(output.MakeFile(Item("PNG Image", "png"), counter).shown);
  const std::string folder = output.Folder().POSIXPath().toStdString() + "/PNG Image/";
  std::ofstream(folder + "File2.png", std::ios::binary) << std::string(5000, '\0');
  std::ofstream(folder + "File3.png", std::ios::binary) << std::string(5000, '\0') << "\x89PNG";
  // File4 replaced by another file of its name.
  std::ofstream(folder + "other") << "";
  fs::rename(folder + "other", folder + "File4.png");
  EXPECT_TRUE(output.RemoveIfHoldsNothing(shown[0])) << "empty";
  EXPECT_TRUE(output.RemoveIfHoldsNothing(shown[1])) << "zeros alone";
  EXPECT_FALSE(output.RemoveIfHoldsNothing(shown[2])) << "something read";
  EXPECT_FALSE(output.RemoveIfHoldsNothing(shown[3])) << "not the file made";
  EXPECT_FALSE(output.RemoveIfHoldsNothing("PNG Image/File9.png")) << "never made";
  EXPECT_FALSE(fs::exists(folder + "File1.png"));
  EXPECT_FALSE(fs::exists(folder + "File2.png"));
  EXPECT_TRUE(fs::exists(folder + "File3.png"));
  EXPECT_TRUE(fs::exists(folder + "File4.png"));
}

}  // namespace
