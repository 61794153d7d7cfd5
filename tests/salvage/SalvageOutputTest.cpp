// The salvage's folders and files on a real disk: the dated output folder,
// one folder per type, File<n> names made new with an exclusive create, and
// nothing made outside the output folder.
#include "salvage/SalvageOutput.h"

#include <gtest/gtest.h>
#include <QLocale>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "core/LogWindow.h"
#include "salvage/SalvageTexts.h"
#include "tests/support/TempFolder.h"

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

  SalvageOutput Make() {
    String problem;
    auto output = SalvageOutput::Create(FolderItem(String(temp_.path())), now_, &problem);
    EXPECT_TRUE(output) << problem.toStdString();
    return *output;
  }

  const QDateTime now_{QDate(2009, 1, 5), QTime(10, 30)};
  testsupport::TempFolder temp_{"lq-salvage-out"};
};

TEST_F(SalvageOutputTest, EachSalvageGetsItsOwnDatedFolderAndTheNumbersRunOn) {
  const String name = SalvageOutput::FolderName(now_);
  EXPECT_EQ(name, "Salvage " + String::FromQString(QLocale().toString(now_.date(), QLocale::LongFormat)));

  uint64_t counter = 0;
  const SalvageOutput first = Make();
  EXPECT_EQ(first.Folder().Name(), name);
  const auto a = first.MakeFile(Item("JPEG Image", "jpg"), counter);
  const auto b = first.MakeFile(Item("JPEG Image", "none"), counter);
  const SalvageOutput second = Make();
  EXPECT_EQ(second.Folder().Name(), name + " 1");
  const auto c = second.MakeFile(Item("PDF", "pdf"), counter);

  EXPECT_EQ(a.path, first.Folder().POSIXPath() + "/JPEG Image/File1.jpg");
  EXPECT_EQ(a.shown, "JPEG Image/File1.jpg");
  EXPECT_EQ(b.path, first.Folder().POSIXPath() + "/JPEG Image/File2.none");
  EXPECT_EQ(c.path, second.Folder().POSIXPath() + "/PDF/File3.pdf");
  for (const auto* file : {&a, &b, &c}) {
    struct stat info {};
    ASSERT_EQ(lstat(file->path.data(), &info), 0) << file->path;
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_size, 0) << "made empty for the tool to fill";
  }
}

TEST_F(SalvageOutputTest, ANameAlreadyTakenIsPassedOverNeverOverwritten) {
  const SalvageOutput output = Make();
  fs::create_directory(output.Folder().POSIXPath().bytes() + "/PDF");
  std::ofstream(output.Folder().POSIXPath().bytes() + "/PDF/File1.pdf") << "someone else's";
  uint64_t counter = 0;
  const auto made = output.MakeFile(Item("PDF", "pdf"), counter);
  EXPECT_TRUE(made.path.endsWith("/PDF/File2.pdf")) << made.path;
  EXPECT_EQ(counter, 2u);
  std::ifstream in(output.Folder().POSIXPath().bytes() + "/PDF/File1.pdf");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone else's");
}

TEST_F(SalvageOutputTest, NothingIsMadeOutsideTheOutputFolder) {
  const SalvageOutput output = Make();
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
  EXPECT_TRUE(slashed.path.contains("/a:b/File")) << slashed.path;
}

TEST_F(SalvageOutputTest, AFolderThatCannotBeMadeIsToldWithItsReason) {
  String problem;
  EXPECT_FALSE(SalvageOutput::Create(FolderItem(String(temp_.path() + "missing")), now_, &problem));
  EXPECT_TRUE(problem.contains(String(temp_.path() + "missing"))) << problem;
  if (geteuid() == 0) return;  // root writes into a read-only folder all the same
  fs::create_directory(temp_.path() + "locked");
  fs::permissions(temp_.path() + "locked", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(SalvageOutput::Create(FolderItem(String(temp_.path() + "locked")), now_, &problem));
  EXPECT_TRUE(problem.contains("permission denied")) << problem;
}

}  // namespace
