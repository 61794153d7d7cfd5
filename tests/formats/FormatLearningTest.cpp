// Learning a format with the real pattern tool from files made by a real
// compressor (xz, a kind the scanner does not know), and the real scanner
// finding deleted files of it on a loop device.
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QTest>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "core/LanguageStrings.h"
#include "core/ToolLine.h"
#include "platform/gui/TestHooks.h"
#include "salvage/CustomFormatFile.h"
#include "tests/formats/FormatsTestSupport.h"
#include "tests/support/LoopDevice.h"
#include "tests/support/ToolProcess.h"

namespace {

namespace fs = std::filesystem;
namespace L = gKestrelmoorLanguageStrings;
using namespace TallowmereFunctions;
using Strings = std::vector<std::string>;

std::vector<String> AsStrings(std::vector<std::string>::const_iterator from,
                              std::vector<std::string>::const_iterator to) {
  return std::vector<String>(from, to);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteRandom(const std::string& path, size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  std::ofstream(path, std::ios::binary) << bytes;
}

class FormatLearning : public FormatsFixture {
 protected:
  void SetUp() override {
    FormatsFixture::SetUp();
    if (!XzAvailable()) GTEST_SKIP() << "needs the xz compressor (package xz-utils)";
    UseUnpackerForXz();
  }

  // Presses Process and waits for the run to end.
  bool Process(TallowmereFormatsWindow& manager) {
    manager.PushButton2()->Push();
    return manager.Learning() && WaitFor([&] { return !manager.Learning(); }, 120000);
  }
  Strings ExampleRows(TallowmereFormatsWindow& manager) { return Rows(*manager.ListBox3()); }
  Strings Listed(TallowmereFormatsWindow& manager) {
    Strings names;
    for (const auto& example : manager.FileDropped) names.push_back(example.file.Name().bytes());
    return names;
  }

  testsupport::TempFolder examples_{"lq-formats-examples"};
};

TEST_F(FormatLearning, ExamplesGiveARecordThatFindsDeletedFilesOnALoopDevice) {
  const Strings files = MakeXzFiles(examples_.path(), "example", 12, 1);
  auto manager = OpenManager();
  ASSERT_TRUE(WaitForList(*manager));

  manager->Event_DropObject(AsStrings(files.begin(), files.begin() + 9));
  EXPECT_FALSE(manager->PushButton2()->Enabled());
  EXPECT_EQ(manager->StaticText2()->Text().bytes(), "1 more files needed");
  TestHooks::AnswerNextDialog(String(files[9]));
  manager->HandleMenu("FileOpen");
  EXPECT_TRUE(manager->PushButton2()->Enabled());
  manager->Event_DropObject(AsStrings(files.begin() + 10, files.end()));
  EXPECT_EQ(ExampleRows(*manager).size(), 12u);
  EXPECT_EQ(manager->StaticText1()->Text().bytes(), "Preparing to process 12 items.");

  ASSERT_TRUE(Process(*manager));
  ASSERT_EQ(Salvage_CustomTypesName.size(), 1u);
  EXPECT_EQ(Salvage_CustomTypesName[0].bytes(), "Unpacker xz");
  const std::string definition = Salvage_CustomTypesData[0].bytes();
  // The xz stream header at the start; the end marker and its extra.
  EXPECT_EQ(definition.rfind("ext:xz\rmax:2048\rapp:Brackenmoor\ridtype: idfrom:0 id:FD377A585A00", 0), 0u)
      << definition;
  EXPECT_NE(definition.find("\ridlast: idextra:"), std::string::npos) << definition;
  EXPECT_NE(definition.find("\r\t\tidto:-1\r\t\tid:"), std::string::npos) << definition;
  EXPECT_TRUE(ExampleRows(*manager).empty());
  EXPECT_FALSE(manager->PushButton2()->Enabled());
  EXPECT_EQ(manager->ProgressBar1()->Maximum(), 10);
  EXPECT_EQ(manager->ProgressBar1()->Value(), 0);
  EXPECT_EQ(Rows(*manager->ListBox1()), Strings{"Unpacker xz"});
  EXPECT_EQ(Rows(*manager->ListBox1(), 1), Strings{"xz"});
  EXPECT_EQ(SavedFormats(), (std::vector<std::pair<std::string, std::string>>{{"Unpacker xz", "xz"}}));
  manager->Close();

  // More such files on a FAT volume, deleted, and the volume scanned with
  // the saved file as the scanner's custom formats.
  if (::geteuid() != 0) GTEST_SKIP() << "loop devices need root";
  for (const char* tool : {"mkfs.vfat", "mcopy", "mdel"})
    if (tooltest::Sh(std::string("command -v ") + tool).empty()) GTEST_SKIP() << "needs dosfstools and mtools";
  testsupport::TempFolder disk("lq-formats-disk");
  const std::string image = disk / "volume.img";
  ASSERT_EQ(tooltest::Sh("mkfs.vfat -C '" + image + "' 16384 >/dev/null 2>&1; echo $?"), "0\n");
  const Strings deleted = MakeXzFiles(disk.path(), "deleted", 6, 77);
  for (const std::string& file : deleted) {
    const std::string name = fs::path(file).filename();
    ASSERT_EQ(tooltest::Sh("MTOOLS_SKIP_CHECK=1 mcopy -i '" + image + "' '" + file + "' ::/" + name + "; echo $?"),
              "0\n");
  }
  for (const std::string& file : deleted)
    tooltest::Sh("MTOOLS_SKIP_CHECK=1 mdel -i '" + image + "' ::/" + std::string(fs::path(file).filename()));
  const std::string bytes = ReadAll(image);
  std::vector<uint64_t> expected;
  for (const std::string& file : deleted) {
    const size_t at = bytes.find(ReadAll(file));
    ASSERT_NE(at, std::string::npos) << file;
    expected.push_back(at);
  }
  std::sort(expected.begin(), expected.end());

  // Detached however the test ends.
  testsupport::LoopDevice loop(image, true);
  if (!loop.attached()) GTEST_SKIP() << "no loop device: " << loop.error();
  tooltest::Session tool(tooltest::ToolPath("Delvescan"));
  ASSERT_EQ(tool.line(), "Delvemark,prompt:");
  const std::string size = std::to_string(bytes.size());
  tool.sendLine("-v -o 0 -l " + size + " -t " + size + " -b 512 -x 00010 -e disk -a " +
                tooltest::ToolPath("Delvelist") + "// -c " + CustomFile() + "//");
  ASSERT_EQ(tool.line(), "Delvemark,SourceFile,prompt:");
  tool.sendLine("-d " + loop.path() + "//");
  std::vector<uint64_t> found;
  Strings lines;
  for (auto line = tool.line(60000); line && *line != "Delvemark,prompt:"; line = tool.line(60000)) {
    lines.push_back(*line);
    if (ToolLine::FieldIs(*line, 3, "filefound") && ToolLine::Field(*line, 6) == "Unpacker xz")
      found.push_back(ToolLine::FieldNumber(*line, 2));
  }
  tool.sendLine("q");
  EXPECT_EQ(found, expected) << ::testing::PrintToString(lines);
}

// Refused files are reported once per kind, in a fixed order; the list, its
// rows and the counts stay together.
TEST_F(FormatLearning, RefusedFilesAndTheirMessages) {
  const Strings files = MakeXzFiles(examples_.path(), "example", 12, 2);
  auto manager = OpenManager();
  manager->Event_DropObject(AsStrings(files.begin(), files.begin() + 9));
  EXPECT_EQ(manager->StaticText2()->Text().bytes(), "1 more files needed");
  EXPECT_EQ(manager->ProgressBar1()->Value(), 9);
  EXPECT_FALSE(manager->PushButton2()->Enabled());  // nine do not enable Process

  const std::string copy = examples_ / "copy of example.xz";
  fs::copy_file(files[0], copy);
  WriteRandom(examples_ / "small.xz", 255, 3);
  WriteRandom(examples_ / "edge.xz", 256, 4);
  WriteRandom(examples_ / "other.bin", 5000, 5);
  WriteRandom(examples_ / "line\nbreak.xz", 5000, 6);
  // An extension no salvaged file's name could end with.
  const std::string longExtension = examples_ / ("long." + std::string(240, 'x'));
  WriteRandom(longExtension, 5000, 8);
  messages_.Expect(5);
  manager->Event_DropObject({String(examples_ / "other.bin"), String(copy), String(examples_ / "small.xz"),
                             String(examples_ / "edge.xz"), String(examples_ / "line\nbreak.xz"), String(longExtension),
                             String(examples_ / "small.xz"), String(files[9])});
  EXPECT_EQ(messages_.messages(),
            (Strings{L::kText_CannotAddExtentionsMismatch().bytes(), L::kText_CannotAddDuplicates().bytes(),
                     L::kText_CannotAddSmallFiles().bytes(), L::kText_CannotAddNamesWithControlCharacters().bytes(),
                     L::kText_CannotAddLongExtensions().bytes()}));
  EXPECT_EQ(ExampleRows(*manager).size(), 11u);
  EXPECT_EQ(manager->StaticText1()->Text().bytes(), "Preparing to process 11 items.");
  EXPECT_EQ(manager->StaticText2()->Text().bytes(), "0 more files needed");
  EXPECT_EQ(manager->ProgressBar1()->Value(), 10);
  EXPECT_TRUE(manager->PushButton2()->Enabled());

  // A file that cannot be read (root reads everything, so the check runs
  // with the file-system identity of an ordinary user).
  const std::string locked = examples_ / "locked.xz";
  WriteRandom(locked, 3000, 7);
  ::chmod(locked.c_str(), 0);
  ::chmod(examples_.path().c_str(), 0755);
  messages_.Expect(1);
  if (::geteuid() == 0) ::setfsuid(65534);
  manager->Event_DropObject({String(locked)});
  if (::geteuid() == 0) ::setfsuid(0);
  EXPECT_EQ(messages_.messages().size(), 6u);
  EXPECT_EQ(messages_.messages().back(), L::kText_CannotAddUnreadableFiles().bytes());

  // A folder ends the drop: the file before it joins, the one after does not.
  messages_.Expect(1);
  manager->Event_DropObject({String(files[10]), String(examples_.path()), String(files[11])});
  EXPECT_EQ(messages_.messages().size(), 7u);
  EXPECT_EQ(messages_.messages().back(), L::kText_SalvageFilesNotBundles().bytes());
  EXPECT_EQ(ExampleRows(*manager).size(), 12u);
  EXPECT_EQ(ExampleRows(*manager).back(), "example-10.dat.xz");

  // Backspace takes the selected rows and their files; the rest stay in
  // step, and removing never disables Process.
  Ref<ListBox> list = manager->ListBox3();
  for (int row : {0, 5, 11}) list->ItemAt(row)->setSelected(true);
  QTest::keyClick(list.get(), Qt::Key_Backspace);
  EXPECT_EQ(ExampleRows(*manager), Listed(*manager));
  EXPECT_EQ(ExampleRows(*manager).size(), 9u);
  EXPECT_EQ(ExampleRows(*manager).front(), "example-1.dat.xz");
  EXPECT_EQ(manager->StaticText2()->Text().bytes(), "1 more files needed");
  EXPECT_TRUE(manager->PushButton2()->Enabled());
  manager->Close();
}

// Process stays enabled as rows are removed: a run then takes the shorter
// list, and with no file left the user hears how many are wanted.
TEST_F(FormatLearning, ProcessAfterRowsWereRemoved) {
  const Strings files = MakeXzFiles(examples_.path(), "example", 10, 8);
  auto manager = OpenManager();
  manager->Event_DropObject(AsStrings(files.begin(), files.end()));
  Ref<ListBox> list = manager->ListBox3();
  list->ItemAt(0)->setSelected(true);
  QTest::keyClick(list.get(), Qt::Key_Backspace);
  ASSERT_EQ(ExampleRows(*manager).size(), 9u);
  ASSERT_TRUE(manager->PushButton2()->Enabled());
  ASSERT_TRUE(Process(*manager));
  EXPECT_EQ(Salvage_CustomTypesName.size(), 1u) << "nine examples were learnt from";
  EXPECT_TRUE(ExampleRows(*manager).empty());

  manager->Event_DropObject(AsStrings(files.begin(), files.end()));
  ASSERT_TRUE(manager->PushButton2()->Enabled());
  for (int row = 0; row < 10; ++row) list->ItemAt(row)->setSelected(true);
  QTest::keyClick(list.get(), Qt::Key_Backspace);
  ASSERT_TRUE(ExampleRows(*manager).empty());
  ASSERT_TRUE(manager->PushButton2()->Enabled());
  messages_.Expect(1);
  manager->PushButton2()->Push();
  EXPECT_FALSE(manager->Learning());
  EXPECT_EQ(messages_.messages(), Strings{"10 more files needed"});
  manager->Close();
}

// Files with nothing in common: no record, the user told, the list kept
// for another try, and the custom-format file left alone.
// The first example's file type comes from an extended attribute anyone
// may write: one longer than a type, carrying line ends, must not reach the
// record, let alone plant a format of its own in the custom-format file.
TEST_F(FormatLearning, ALongTypeAttributeOfTheFirstExampleStaysOutOfTheRecord) {
  const Strings files = MakeXzFiles(examples_.path(), "example", 10, 3);
  const std::string planted = "XZ\r\r\rfiletype:\rname:Planted\rid:00\r";  // 43 bytes with the rest
  const std::string type = planted + std::string(43 - planted.size(), 'x');
  if (::setxattr(files[0].c_str(), "user.lanternquay.mactype", type.data(), type.size(), 0) != 0 ||
      ::setxattr(files[0].c_str(), "user.lanternquay.maccreator", "Tide", 4, 0) != 0)
    GTEST_SKIP() << "the examples' folder takes no extended attributes: " << std::strerror(errno);
  ASSERT_EQ(FolderItem(String(files[0])).MacType().bytes(), type);
  auto manager = OpenManager();
  manager->Event_DropObject(AsStrings(files.begin(), files.end()));
  ASSERT_TRUE(Process(*manager));
  ASSERT_EQ(Salvage_CustomTypesName.size(), 1u);
  const std::string definition = Salvage_CustomTypesData[0].bytes();
  EXPECT_EQ(definition.rfind("creator:Tide\rext:xz\rmax:2048\rapp:Brackenmoor\ridtype: idfrom:0 id:FD377A585A00", 0),
            0u)
      << definition;
  EXPECT_EQ(SavedFormats(), (std::vector<std::pair<std::string, std::string>>{{"Unpacker xz", "xz"}}));
  manager->Close();
}

TEST_F(FormatLearning, FilesWithNothingInCommonGiveNoRecord) {
  std::vector<String> paths;
  for (int i = 0; i < 10; ++i) {
    const std::string path = examples_ / ("noise-" + std::to_string(i) + ".xz");
    WriteRandom(path, 1000 + 300 * i, 100 + i);
    paths.push_back(String(path));
  }
  auto manager = OpenManager();
  manager->Event_DropObject(paths);
  ASSERT_TRUE(manager->PushButton2()->Enabled());
  messages_.Expect(1);
  ASSERT_TRUE(Process(*manager));
  EXPECT_EQ(messages_.messages(), Strings{L::kText_UnableToDetermineCommonPattern().bytes()});
  EXPECT_TRUE(Salvage_CustomTypesName.empty());
  EXPECT_EQ(ExampleRows(*manager).size(), 10u);
  EXPECT_FALSE(manager->PushButton2()->Enabled());
  EXPECT_EQ(fs::file_size(CustomFile()), 0u);
  manager->Close();
}

// A run works on the files listed when it started: one added during the run
// stays listed for the next, one removed during it still counts for this one.
TEST_F(FormatLearning, FilesChangedDuringARunWaitForTheNext) {
  const Strings files = MakeXzFiles(examples_.path(), "example", 11, 6);
  auto manager = OpenManager();
  manager->Event_DropObject(AsStrings(files.begin(), files.begin() + 10));
  manager->PushButton2()->Push();
  ASSERT_TRUE(manager->Learning());
  manager->Event_DropObject({String(files[10])});
  Ref<ListBox> list = manager->ListBox3();
  list->ItemAt(0)->setSelected(true);
  QTest::keyClick(list.get(), Qt::Key_Backspace);
  EXPECT_EQ(ExampleRows(*manager).size(), 10u);
  EXPECT_FALSE(manager->PushButton2()->Enabled());
  manager->PushButton2_Action(*manager->PushButton2());  // nothing more reaches the running tool
  ASSERT_TRUE(WaitFor([&] { return !manager->Learning(); }, 120000));

  ASSERT_EQ(Salvage_CustomTypesName.size(), 1u);
  EXPECT_EQ(Salvage_CustomTypesName[0].bytes(), "Unpacker xz");
  EXPECT_EQ(ExampleRows(*manager), Strings{"example-10.dat.xz"});
  EXPECT_EQ(Listed(*manager), Strings{"example-10.dat.xz"});
  EXPECT_EQ(manager->StaticText1()->Text().bytes(), "Preparing to process 1 items.");
  EXPECT_EQ(manager->ProgressBar1()->Maximum(), 10);
  EXPECT_EQ(manager->ProgressBar1()->Value(), 1);
  EXPECT_FALSE(manager->PushButton2()->Enabled());
  manager->Close();
}

// A custom-format file that could not be read is replaced only when the
// user agrees.
TEST_F(FormatLearning, AnUnreadableCustomFileIsReplacedOnlyWithConsent) {
  fs::create_directories(config_ / "Lanternquay");
  const std::string damaged = "not a sealed file of formats";
  std::ofstream(CustomFile(), std::ios::binary) << damaged;
  const Strings files = MakeXzFiles(examples_.path(), "example", 10, 3);

  messages_.Expect(1);
  auto manager = OpenManager();
  EXPECT_EQ(messages_.messages(), Strings{L::kText_CustomFormatsUnreadable().bytes()});

  messages_.Expect(1, false);
  manager->Event_DropObject(AsStrings(files.begin(), files.end()));
  ASSERT_TRUE(Process(*manager));
  EXPECT_EQ(messages_.messages().size(), 2u);
  EXPECT_EQ(messages_.messages().back(), L::kText_CustomFormatsReplaceUnreadable().bytes());
  EXPECT_EQ(ReadAll(CustomFile()), damaged);

  messages_.Expect(1, true);
  manager->Event_DropObject(AsStrings(files.begin(), files.end()));
  ASSERT_TRUE(Process(*manager));
  EXPECT_EQ(messages_.messages().size(), 3u);
  EXPECT_EQ(messages_.messages().back(), L::kText_CustomFormatsReplaceUnreadable().bytes());
  EXPECT_EQ(SavedFormats(), (std::vector<std::pair<std::string, std::string>>{{"Unpacker xz", "xz"}}));
  manager->Close();
}

// Closing the window ends everything it started: the list request's shell
// and a run of the pattern tool; nothing of the run arrives afterwards.
TEST_F(FormatLearning, ClosingStopsTheShellAndTheRun) {
  const Strings files = MakeXzFiles(examples_.path(), "example", 10, 4);
  auto manager = OpenManager();
  manager->Event_DropObject(AsStrings(files.begin(), files.end()));
  manager->PushButton2()->Push();
  ASSERT_TRUE(manager->Learning());
  manager->Close();
  EXPECT_FALSE(manager->Learning());
  EXPECT_FALSE(manager->Shell1.IsRunning());
  EXPECT_FALSE(manager->gAuthenticatedShell4.IsRunning());
  Spin(500);
  EXPECT_TRUE(Salvage_CustomTypesName.empty());
  EXPECT_TRUE(TestHooks::ModalTitles().empty());
  EXPECT_EQ(fs::file_size(CustomFile()), 0u);
}

}  // namespace
