// The salvage's exchange with the extraction tool through the real shell,
// with a scripted tool: the answers to each question, the files made before
// the tool is given them, and every way a salvage ends.
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>

#include "SalvageWindowSupport.h"
#include "core/FileSystem.h"
#include "core/LanguageStrings.h"
#include "salvage/SalvageTexts.h"
#include "salvage/SiblingHandOff.h"
#include "tests/support/FileBytes.h"
#include "ui/progress/ProgressWindow.h"

namespace {

namespace L = gKestrelmoorLanguageStrings;
using scantest::Alive;
using scantest::ProcessesRunning;

// The hanging tool's sleep, told apart from those of tests run side by side.
const std::vector<std::string> kHangingTool = [] {
  // This runs while the program's globals are initialised, so the variable is set before any tool
  // can inherit it. With process id 4711 the tool would run "sleep 3592.4711", which no other
  // running test program does.
  const std::string seconds = "3592." + std::to_string(getpid());
  setenv("FAKE_HANG_SECONDS", seconds.c_str(), 1);
  return std::vector<std::string>{"sleep", seconds};
}();

// Each test writes the tool's part into gleanwell.script: "ask" prints a line and waits for an
// answer, "say" only prints, and "hang" sleeps until the tool is killed. The answers the window
// gave are read back from gleanwell.in, and the messages from dialogs_.
class SalvageDialogue : public salvagetest::SalvageWindowFixture {
 protected:
  // The folder is queued before the press, because the button's action asks for it.
  void StartSalvage(const std::string& folder) {
    TestHooks::AnswerNextDialog(String(folder));
    window_->PushButton1_Action(*window_->Get<PushButton>("PushButton1"));
  }
  bool WaitForMessages(size_t count) {
    return WaitFor([&] { return dialogs_.messages.size() >= count; }, 20000);
  }
  // The one output folder made in folder; "" when there is none.
  static std::string OutputFolder(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().filename().string().starts_with("Salvage ")) return entry.path().string();
    return std::string();
  }
  // The steps for one file salvaged to its end. "#,1" asks for the device and comes only with the
  // first file: Whole(false, 2000) gives "#,0", "#,2", "#,3", "#,4" and then the progress line
  // "#,5,2000".
  static std::vector<std::string> Whole(bool newSource, uint64_t length) {
    std::vector<std::string> steps{"ask #,0"};
    if (newSource) steps.push_back("ask #,1");
    for (const char* step : {"ask #,2", "ask #,3", "ask #,4"}) steps.push_back(step);
    steps.push_back("say #,5," + std::to_string(length));
    return steps;
  }
  static std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }
  // Opening the window already starts the renamer once, so 1 means that no rename followed and 2
  // that one did.
  size_t RenamerStarts() const {
    const auto launches = siblings_->Launches();
    return std::count(launches.begin(), launches.end(), "Titlewright");
  }
};

TEST_F(SalvageDialogue, TwoFilesAreAnnouncedDescribedAndRenamedWhenTheUserAgrees) {
  Found("jpg", "JPEG Image", 4096, 1000);
  Found("pdf", "PDF", 8192, 2000);
  Found("png", "PNG Image", 9000, 10, false);  // not selected
  // The last "#,0" asks for a further file and is answered with "0", which ends the tool's work.
  Write("gleanwell.script", Join({Whole(true, 1000), Whole(false, 2000), {"ask #,0"}}));
  dialogs_.AnswerNext(true);
  StartSalvage(out_);
  EXPECT_TRUE(window_->SalvageRuns());
  ASSERT_NE(window_->salvageProgress_, nullptr);
  // A copy of the pointer, so that the progress window can still be asked whether it closed after
  // the salvage window has dropped its own.
  auto progress = window_->salvageProgress_;
  EXPECT_FALSE(window_->Get<PushButton>("PushButton3")->Enabled()) << "no scan while a salvage runs";
  ASSERT_TRUE(WaitForMessages(1));

  const std::string folder = OutputFolder(out_);
  ASSERT_FALSE(folder.empty());
  // "#,0" is answered with the file's number, "#,1" with the device, "#,2" with the block size,
  // "#,3" with the output path and "#,4" with start and length. The tool adds "made" itself when
  // the file was there already. The second file has no device line, and the unselected PNG does
  // not appear.
  EXPECT_EQ(Read("gleanwell.in"),
            (std::vector<std::string>{"1", "/dev/fakedisk", "512", folder + "/JPEG Image/File1.jpg", "made",
                                      "4096,1000", "2", "512", folder + "/PDF/File2.pdf", "made", "8192,2000", "0"}));
  // How many files went where, then the rename offer.
  EXPECT_EQ(dialogs_.messages, (std::vector<String>{"2 files were salvaged into " + String(folder) + ".\r\r" +
                                                    L::kText_SalvageWantToRename()}));
  EXPECT_TRUE(progress->IsClosed());
  EXPECT_EQ(window_->salvageProgress_, nullptr);
  EXPECT_TRUE(window_->Get<PushButton>("PushButton3")->Enabled());
  EXPECT_TRUE(WaitFor([&] { return RenamerStarts() == 2; })) << "once when the window opened, once now";
  const std::string handOff =
      testsupport::ReadFile(gKestrelmoorGlobals1::FS_TempFolder().POSIXPath().toStdString() + "/path.txt");
  // The renamer learns its folder from the same path.txt that previews use, written as a shell
  // path.
  EXPECT_EQ(FolderItem::FromShellPath(String(handOff).trim()).POSIXPath(), folder);
  // 1000 + 2000 bytes, the lengths of the two selected files.
  EXPECT_EQ(window_->Salvage()->BytesDone(), 3000u);
  EXPECT_FALSE(std::filesystem::exists(folder + "/PNG Image"));
}

TEST_F(SalvageDialogue, StopEndsTheToolAtOnceAndNamesTheFileLeftIncomplete) {
  Found("jpg", "JPEG Image", 4096, 1000);
  // The tool reports 500 of 1000 bytes and then hangs, so the file is begun but not complete when
  // Stop is pressed.
  Write("gleanwell.script", {"ask #,0", "ask #,1", "ask #,2", "ask #,3", "ask #,4", "say #,5,500", "hang"});
  dialogs_.AnswerNext();
  StartSalvage(out_);
  ASSERT_TRUE(WaitFor([&] { return ProcessesRunning(kHangingTool).size() == 1; }, 20000));
  const int tool = ProcessesRunning(kHangingTool)[0];
  // A second press meanwhile starts nothing and says why.
  dialogs_.AnswerNext();
  // The first queued answer goes to this refusal, the second to the report after the stop.
  window_->PushButton1_Action(*window_->Get<PushButton>("PushButton1"));
  ASSERT_EQ(dialogs_.messages, (std::vector<String>{SalvageTexts::SalvageWhileBusy()}));
  // Cleared so that the report of the stopped salvage becomes the first message.
  dialogs_.messages.clear();
  window_->salvageProgress_->cPushButton()->Push();
  // The salvage counts as ended as soon as Stop is pressed, while the process itself may take a
  // moment to disappear.
  EXPECT_FALSE(window_->SalvageRuns());
  EXPECT_TRUE(WaitFor([&] { return !Alive(tool); })) << "stopped with its shell, not at its next line";
  ASSERT_TRUE(WaitForMessages(1));
  EXPECT_TRUE(dialogs_.messages[0].startsWith("The salvage was stopped.")) << dialogs_.messages[0];
  EXPECT_TRUE(dialogs_.messages[0].contains("Incomplete: JPEG Image/File1.jpg.")) << dialogs_.messages[0];
  EXPECT_EQ(RenamerStarts(), 1u) << "no rename after a stop";
}

TEST_F(SalvageDialogue, AFolderGoneBeforeTheSalvageIsNamed) {
  Found("jpg", "JPEG Image", 4096, 1000);
  // This folder is never created, so it stands for one removed after it was chosen.
  const std::string gone = out_ + "/gone";
  dialogs_.AnswerNext();
  StartSalvage(gone);
  EXPECT_EQ(dialogs_.messages, (std::vector<String>{SalvageTexts::OutputFolderGone(String(gone))}));
  EXPECT_FALSE(window_->SalvageRuns());
}

// The report names only files that are there: the one removed is told by
// its type and place.
TEST_F(SalvageDialogue, ClosingTheWindowLeavesNoEmptyFileAndStillReports) {
  Found("jpg", "JPEG Image", 4096, 1000);
  Found("pdf", "PDF", 8192, 2000);
  // The first file whole, the second given to the tool but never written.
  Write("gleanwell.script", Join({Whole(true, 1000), {"ask #,0", "ask #,2", "ask #,3", "ask #,4", "hang"}}));
  dialogs_.AnswerNext();
  StartSalvage(out_);
  // The tool hangs only after "#,3" was answered, so by now the second file exists and is still
  // empty.
  ASSERT_TRUE(WaitFor([&] { return ProcessesRunning(kHangingTool).size() == 1; }, 20000));
  const std::string folder = OutputFolder(out_);
  ASSERT_TRUE(std::filesystem::exists(folder + "/PDF/File2.pdf"));
  window_->Close();
  EXPECT_TRUE(WaitFor([] { return ProcessesRunning(kHangingTool).empty(); }));
  EXPECT_TRUE(std::filesystem::exists(folder + "/JPEG Image/File1.jpg"));
  // An output file that received nothing is removed on closing, while the complete one stays.
  EXPECT_FALSE(std::filesystem::exists(folder + "/PDF/File2.pdf"));
  ASSERT_TRUE(WaitForMessages(1));
  EXPECT_FALSE(dialogs_.messages[0].contains("File2")) << dialogs_.messages[0];
  // 8192 is the PDF's start on the disk, shown with a thousands separator.
  EXPECT_TRUE(dialogs_.messages[0].contains("Not begun: PDF at byte 8,192.")) << dialogs_.messages[0];
}

TEST_F(SalvageDialogue, AFullDiskStopsTheToolAtOnceAndKeepsTheCompleteFiles) {
  Found("jpg", "JPEG Image", 4096, 1000);
  Found("pdf", "PDF", 8192, 2000);
  // The second file stops at 700 of 2000 bytes. The tool then reports the full disk and hangs, so
  // it can only end by being killed.
  Write("gleanwell.script", Join({Whole(true, 1000),
                                  {"ask #,0", "ask #,2", "ask #,3", "ask #,4", "say #,5,700", "say #,E,DiskFull"},
                                  {"hang"}}));
  dialogs_.AnswerNext();
  StartSalvage(out_);
  ASSERT_TRUE(WaitForMessages(1));
  EXPECT_TRUE(WaitFor([&] { return ProcessesRunning(kHangingTool).empty(); }));
  const String message = dialogs_.messages[0];
  EXPECT_TRUE(message.startsWith(L::kText_InsufficientSpaceOnThisDisk())) << message;
  EXPECT_TRUE(message.contains("Files salvaged: 1 of 2.")) << message;
  EXPECT_TRUE(message.contains("Incomplete: PDF/File2.pdf.")) << message;
  const std::string folder = OutputFolder(out_);
  EXPECT_TRUE(std::filesystem::exists(folder + "/JPEG Image/File1.jpg"));
  EXPECT_EQ(RenamerStarts(), 1u);
}

TEST_F(SalvageDialogue, AFatalDiskErrorIsToldAtTheEndAndCancelOpensTheFolder) {
  TestHooks::RecordDesktopOpens(true);
  Found("jpg", "JPEG Image", 4096, 1000);
  Found("pdf", "PDF", 8192, 2000);
  // The first file fails after 512 bytes, at byte 4096 + 512 = 4608. Unlike a full disk this does
  // not end the salvage: the tool asks for the next file, without asking for the device again.
  Write("gleanwell.script", Join({{"ask #,0", "ask #,1", "ask #,2", "ask #,3", "ask #,4", "say #,5,512",
                                   "say FATALDISKERROR:cannot read /dev/fakedisk at byte 4608: Input/output error"},
                                  Whole(false, 2000),
                                  {"ask #,0"}}));
  dialogs_.AnswerNext(false);
  StartSalvage(out_);
  ASSERT_TRUE(WaitForMessages(1));
  const String message = dialogs_.messages[0];
  EXPECT_TRUE(message.startsWith("The salvage is finished, but not every file was salvaged whole.")) << message;
  EXPECT_TRUE(message.contains("Incomplete: JPEG Image/File1.jpg.")) << message;
  EXPECT_TRUE(message.endsWith(SalvageTexts::RenameQuestion())) << message;
  EXPECT_EQ(TestHooks::DesktopOpens(), (std::vector<String>{String(OutputFolder(out_))}));
  // The last question was answered in the regular way, so the tool was led to its end and not
  // killed.
  EXPECT_EQ(Read("gleanwell.in").back(), "0");
}

TEST_F(SalvageDialogue, WithoutAFileManagerCancelTellsWhereTheFilesAre) {
  // The desktop is made to refuse opening a folder, which leaves a message as the only way to tell
  // the user.
  TestHooks::RecordDesktopOpens(true, /*canOpen=*/false);
  Found("jpg", "JPEG Image", 4096, 1000);
  Write("gleanwell.script", Join({Whole(true, 1000), {"ask #,0"}}));
  dialogs_.AnswerNext(false);  // no renaming
  dialogs_.AnswerNext();       // where the files are
  StartSalvage(out_);
  // The report with the rename question comes first, the place of the files second.
  ASSERT_TRUE(WaitForMessages(2));
  EXPECT_TRUE(dialogs_.messages[0].startsWith("1 files were salvaged into ")) << dialogs_.messages[0];
  EXPECT_TRUE(dialogs_.messages[1].contains(String(OutputFolder(out_)))) << dialogs_.messages[1];
}

TEST_F(SalvageDialogue, ALineTheDialogueDidNotAskForEndsTheSalvageWithAMessage) {
  struct Case {
    const char* name;
    std::vector<std::string> script;
    const char* quoted;
  } cases[] = {
      {"a question before the first #,0", {"ask #,3", "hang"}, "\"#,3\""},
      {"a line of no kind", {"ask #,0", "say Segmentation fault", "hang"}, "\"Segmentation fault\""},
  };
  // Found once for both rounds: neither script gets as far as a finished file, so the same
  // selection serves again.
  Found("jpg", "JPEG Image", 4096, 1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_.messages.clear();
    // The record of the round before is removed, so each round starts with an empty one.
    std::filesystem::remove(tools_ + "gleanwell.in");
    Write("gleanwell.script", c.script);
    dialogs_.AnswerNext();
    StartSalvage(out_);
    ASSERT_TRUE(WaitForMessages(1));
    EXPECT_TRUE(dialogs_.messages[0].contains(c.quoted)) << dialogs_.messages[0];
    EXPECT_FALSE(window_->SalvageRuns());
    // This also clears the way for the next round, which uses the same sleep command.
    EXPECT_TRUE(WaitFor([&] { return ProcessesRunning(kHangingTool).empty(); })) << "the tool is not left waiting";
  }
}

TEST_F(SalvageDialogue, AFolderOnTheScannedDiskIsRefusedAndNothingStarts) {
  Found("jpg", "JPEG Image", 4096, 1000);
  Write("gleanwell.script", Join({Whole(true, 1000), {"ask #,0"}}));
  dialogs_.AnswerNext();
  StartSalvage(OnScannedDisk());
  EXPECT_EQ(dialogs_.messages, (std::vector<String>{L::kText_CannotSaveToSalvagedDisk()}));
  EXPECT_FALSE(window_->SalvageRuns());
  EXPECT_TRUE(std::filesystem::is_empty(OnScannedDisk()));
  // A tool started by mistake gets time to record an answer before the file is checked to be
  // empty.
  Spin(300);
  EXPECT_TRUE(Read("gleanwell.in").empty()) << "the tool was not started";
}

// A line end in the folder's path would end the tool's answer and hand the
// rest to the shell; Ctrl-U would erase the line's start on the terminal.
TEST_F(SalvageDialogue, AFolderWhosePathHoldsAControlCharacterIsRefusedBeforeAnythingIsMade) {
  struct Case {
    const char* name;
    std::string folder;
    const char* named;
  } cases[] = {{"a line break", "stick\nid", "a line break (character 10)"},
               {"Ctrl-U", "stick\x15/tmp", "Ctrl-U (character 21)"}};
  Found("jpg", "JPEG Image", 4096, 1000);
  Write("gleanwell.script", Join({Whole(true, 1000), {"ask #,0"}}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_.messages.clear();
    const std::string folder = out_ + c.folder + "/";
    // The folder really exists, so the refusal comes from its name and not from a missing folder.
    std::filesystem::create_directories(folder);
    dialogs_.AnswerNext();
    StartSalvage(folder);
    // Checked at once, as the refusal must come before the button's action returns. The size is
    // asserted because the next line reads the first message.
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_TRUE(dialogs_.messages[0].contains(c.named)) << dialogs_.messages[0];
    EXPECT_FALSE(window_->SalvageRuns());
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "nothing is made in the folder";
  }
  Spin(300);
  EXPECT_TRUE(Read("gleanwell.in").empty()) << "the tool was not started";
}

TEST_F(SalvageDialogue, AnOutputFolderThatCannotBeMadeIsTold) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a read-only folder needs root";
  const std::string readOnly = temp_.path() + "read-only/";
  std::filesystem::create_directory(readOnly);
  // A read-only mount stops root as well, which removing the write permission from a folder would
  // not.
  if (mount("lq-test", readOnly.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a read-only tmpfs here: " << std::strerror(errno);
  // The destructor unmounts the folder on every way out of the test, also when an ASSERT returns
  // early. MNT_DETACH lets this succeed while something still uses the folder.
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{readOnly};
  Found("jpg", "JPEG Image", 4096, 1000);
  dialogs_.AnswerNext();
  StartSalvage(readOnly);
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_TRUE(dialogs_.messages[0].contains("could not be made")) << dialogs_.messages[0];
  // The message must give the reason as well as the failure, so that the user knows to choose
  // another disk.
  EXPECT_TRUE(dialogs_.messages[0].contains("the disk cannot be written to")) << dialogs_.messages[0];
  EXPECT_FALSE(window_->SalvageRuns());
}

}  // namespace
