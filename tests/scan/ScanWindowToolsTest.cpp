// The scan's exchange with its tools, through the real privileged shell in
// boot-disc mode, with scripted stand-ins for the scanner and the free-space
// tool (tests/scan/fake-tools): what each prompt is answered with, how the
// output is taken, and how a scan ends, is stopped or fails.
#include <QDir>
#include <QFile>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "ScanWindowSupport.h"
#include "core/LanguageStrings.h"
#include "core/StringRoutines.h"
#include "scan/ScanTexts.h"
#include "ui/progress/ProgressWindow.h"

using namespace scantest;

namespace {

namespace L = gKestrelmoorLanguageStrings;

const char kDevice[] = "/dev/fakedisk";  // what the device's entry resolves to here

std::string Digits20(uint64_t n) {
  std::string text = std::to_string(n);
  return std::string(20 - text.size(), '0') + text;
}

std::string Found(uint64_t start, uint64_t length, const std::string& type, const std::string& ext = "jpg") {
  const std::string source = kDevice;
  return "Delvemark," + std::to_string(start) + ",filefound," + std::to_string(length) + "," + ext + "," + type +
         ",1," + std::to_string(source.size()) + ",1," + source;
}

class ScanWindowTools : public ScanWindowFixture {
 protected:
  void SetUp() override {
    ScanWindowFixture::SetUp();
    if (IsSkipped()) return;
    tools_ = UseScriptedTools("scan");
    unsetenv("FAKE_SCANNER");
    window_ = Open("disk7s1");
    window_->rootDevicePath_ = [](const String&) { return String(kDevice); };
  }
  void TearDown() override {
    if (HasFailure()) std::cerr << "The log of the run:\n" << LogText().replaceAllExact("\r", "\n") << "\n";
    if (window_) window_->Close();
    unsetenv("FAKE_SCANNER");
    unsetenv("FAKE_TOOL_DIR");
    gKestrelmoorGlobals1::gCDBuild = false;
    ScanWindowFixture::TearDown();
  }

  void Write(const std::string& name, const std::vector<std::string>& lines) {
    std::ofstream out(tools_ + name);
    for (const auto& line : lines) out << line << "\n";
  }
  std::vector<std::string> Read(const std::string& name) const {
    std::ifstream in(tools_ + name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::vector<std::string> ScannerInput() const { return Read("delvescan.in"); }
  void ForgetScannerInput() { std::filesystem::remove(tools_ + "delvescan.in"); }

  // A free-space map of the given segments (start and length in sectors).
  void Map(const std::vector<std::pair<uint64_t, uint64_t>>& segments, uint64_t blockSize = 2048) {
    std::string blank = "VDB,Blankspace" + Digits20(segments.size());
    for (auto [start, length] : segments) blank += Digits20(start) + Digits20(length);
    Write("voidchart.out",
          {"VDB,embedded_start,0", "VDB,blockSize," + std::to_string(blockSize), "VDB,totalBlocks,4096", blank});
  }

  void Start(bool wholeDevice, bool slow = false) {
    window_->Get<RadioButton>("RadioButton1", wholeDevice ? 1 : 0)->SetValue(true);
    window_->Get<RadioButton>("RadioButton2", slow ? 1 : 0)->SetValue(true);
    window_->Get<PushButton>("PushButton3")->Push();
  }
  // Answers the end of a scan: "Completed" (or its message), then the save offer.
  void AnswerEnd(int dialogs = 2) {
    for (int i = 0; i < dialogs; ++i) dialogs_.AnswerNext(false);
  }
  bool WaitIdle(int limitMs = 20000) {
    return WaitFor([&] { return !window_->executing && !window_->gAuthenticatedShell1.IsRunning(); }, limitMs);
  }
  String EntireLine(uint64_t offset, uint64_t length, const char* flags = "00010") const {
    return "-v -o " + std::to_string(offset) + " -l " + std::to_string(length) + " -t 8388608 -b 512 -x " + flags +
           " -e disk  -a /opt/R/Delvelist//";
  }
  std::string SegmentLine(uint64_t start, uint64_t length) const {
    return "-v -o " + std::to_string(start) + " -b 512 -l " + std::to_string(length) +
           " -x 00010 -e disk  -t 8388608  -a /opt/R/Delvelist//";
  }

  std::string tools_;
  std::shared_ptr<TallowmereWindow> window_;
};

TEST_F(ScanWindowTools, AnEntireDeviceScanAnswersEachPromptAndEndsWithTheSaveOffer) {
  Write("run0", {Found(4096, 1000, "JPEG Image"), "Delvemark,4194304,FilesCreated",
                 Found(8192, 2000, "PNG Image", "png"), "Delvemark,BadBlock,8", "Delvemark,8388608,FilesCreated"});
  AnswerEnd();
  Start(true);
  EXPECT_TRUE(window_->executing);
  ASSERT_NE(window_->pProgress, nullptr);
  auto progress = window_->pProgress;
  ASSERT_TRUE(WaitIdle());

  EXPECT_EQ(ScannerInput(),
            (std::vector<std::string>{EntireLine(0, 8388608).toStdString(), "-d /dev/fakedisk//", "q"}));
  EXPECT_EQ(window_->Files().Count(), 2u);
  EXPECT_EQ(window_->blocksread(), 8388608u);
  EXPECT_EQ(window_->disp_badblocks, "4.0 KB");  // 8 blocks of 512 bytes
  EXPECT_EQ(window_->disp_count, "2");
  EXPECT_EQ(window_->pProgress, nullptr);
  EXPECT_TRUE(progress->IsClosed());
  // "Completed" says how many bad blocks were met.
  EXPECT_EQ(dialogs_.messages,
            (std::vector<String>{L::kCaption_Completed() + "\r\r" + ScanTexts::BadBlocksMet(8, "4.0 KB"),
                                 L::kText_SalvageSaveResults()}));
  EXPECT_FALSE(window_->Get<PushButton>("PushButton3")->Default());
  EXPECT_TRUE(window_->Get<PushButton>("PushButton1")->Default());
  EXPECT_TRUE(window_->Get<PushButton>("PushButton3")->Enabled());
}

// A scan shorter than the display timer's period: the progress window shows
// figures from the moment it opens, and the first progress line's figures
// at once, so what it shows as it closes is never blank.
TEST_F(ScanWindowTools, TheProgressWindowShowsTheFiguresOfTheFirstProgressLineAtOnce) {
  Write("run0", {Found(4096, 1000, "JPEG Image"), Found(8192, 2000, "PNG Image", "png"), "Delvemark,BadBlock,8",
                 "Delvemark,8388608,FilesCreated"});
  AnswerEnd();
  Start(true);
  ASSERT_NE(window_->pProgress, nullptr);
  const auto progress = window_->pProgress;
  const auto pane = progress->cProgressInfoPane();
  auto shown = [&] {
    return std::vector<String>{pane->cData(0)->Text(), pane->cData(5)->Text(), pane->cData(6)->Text()};
  };
  EXPECT_EQ(shown(), (std::vector<String>{"0 Bytes", "0 Bytes", "0"}));
  std::vector<String> shownAtClose;
  QObject::connect(progress.get(), &Window::closed, [&] { shownAtClose = shown(); });
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(shownAtClose, (std::vector<String>{"8.0 MB", "4.0 KB", "2"}));
}

TEST_F(ScanWindowTools, AFreeSpaceScanSendsEverySegmentFromTheFirstAtTheScannersPrompts) {
  Map({{8, 4}, {100, 16}, {1000, 2}});
  Write("run0", {Found(4096, 2048, "JPEG Image"), "Delvemark,2048,FilesCreated"});
  Write("run1", {"Delvemark,10240,FilesCreated"});
  AnswerEnd();
  Start(false, true);
  ASSERT_TRUE(WaitIdle());
  const std::string slow = "-x 000101";
  auto segment = [&](uint64_t start, uint64_t length) {
    std::string line = SegmentLine(start, length);
    return line.replace(line.find("-x 00010"), 8, slow);
  };
  EXPECT_EQ(Read("voidchart.args"), (std::vector<std::string>{kDevice}));
  EXPECT_EQ(ScannerInput(),
            (std::vector<std::string>{segment(4096, 2048), "-d /dev/fakedisk//", segment(51200, 8192),
                                      "-d /dev/fakedisk//", segment(512000, 1024), "-d /dev/fakedisk//", "q"}));
  EXPECT_EQ(window_->rangesindex(), 3);
  EXPECT_EQ(window_->Files().Count(), 1u);
  EXPECT_EQ(dialogs_.messages.size(), 2u);
}

TEST_F(ScanWindowTools, StopEndsTheScannerAtOnceAndTheNextEntireScanResumesFromTheFilesFound) {
  std::vector<std::string> run;
  for (uint64_t i = 1; i <= 5; ++i) run.push_back(Found(i * 100000, 10, "JPEG Image"));
  run.push_back("Delvemark,600000,FilesCreated");
  Write("run0", run);
  setenv("FAKE_SCANNER", "hang", 1);
  Start(true);
  ASSERT_TRUE(WaitFor([&] { return window_->Files().Count() == 5; }));
  const int scanner = window_->gAuthenticatedShell1.PID();
  ASSERT_GT(scanner, 0);

  // A press of Start meanwhile changes nothing.
  window_->Get<PushButton>("PushButton3")->SetEnabled(true);
  window_->Get<PushButton>("PushButton3")->Push();
  EXPECT_TRUE(window_->executing);

  window_->pProgress->cPushButton()->Push();
  EXPECT_FALSE(window_->executing);
  EXPECT_EQ(window_->pProgress, nullptr);
  EXPECT_FALSE(window_->gAuthenticatedShell1.IsRunning());
  // Ended off the event loop, and reaped.
  EXPECT_TRUE(WaitFor([&] { return !std::filesystem::exists("/proc/" + std::to_string(scanner)); }));
  EXPECT_TRUE(WaitFor([] { return ProcessesRunning({"sleep", "3599"}).empty(); }));
  Spin(300);
  EXPECT_TRUE(dialogs_.messages.empty());  // no completion, no save offer
  EXPECT_EQ(window_->Files().Count(), 5u);

  unsetenv("FAKE_SCANNER");
  ForgetScannerInput();
  Write("run0", {Found(300000, 10, "JPEG Image"), Found(700000, 10, "JPEG Image")});
  AnswerEnd();
  Start(true);
  ASSERT_TRUE(WaitIdle());
  ASSERT_FALSE(ScannerInput().empty());
  // Five files found: on from the third-highest start, to the device's end.
  EXPECT_EQ(ScannerInput()[0], EntireLine(300000, 8388608 - 300000).toStdString());
  EXPECT_EQ(window_->Files().Count(), 6u);  // the repeat is dropped
}

TEST_F(ScanWindowTools, EveryOtherStartEmptiesTheFilesAndBeginsAtTheStart) {
  Write("run0", {Found(4096, 10, "JPEG Image"), "Delvemark,8388608,FilesCreated"});
  AnswerEnd();
  Start(true);
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(window_->Files().Count(), 1u);

  // Results never saved are not replaced without a question; Cancel keeps them.
  dialogs_.messages.clear();
  dialogs_.AnswerNext(false);
  Start(true);
  EXPECT_FALSE(window_->executing);
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_TRUE(dialogs_.messages[0].contains("have not been saved")) << dialogs_.messages[0];
  EXPECT_EQ(window_->Files().Count(), 1u);

  // A whole scan was done: the next one starts from nothing.
  ForgetScannerInput();
  Write("run0", {Found(8192, 10, "PNG Image", "png")});
  dialogs_.AnswerNext(true);  // replace the results
  AnswerEnd();
  Start(true);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(ScannerInput()[0], EntireLine(0, 8388608).toStdString());
  EXPECT_EQ(window_->Files().Count(), 1u);
  EXPECT_EQ(window_->ListBox1()->ListCount(), 1);

  // A free-space scan starts afresh, and so does the scan after it.
  Map({{16, 8}});
  Write("run0", {Found(16 * 512, 10, "GIF Image", "gif")});
  ForgetScannerInput();
  dialogs_.AnswerNext(true);
  AnswerEnd();
  Start(false);
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(window_->Files().Count(), 1u);
  EXPECT_EQ(window_->Files().Type(*window_->Files().begin()), "GIF Image");
  ForgetScannerInput();
  Write("run0", {});
  dialogs_.AnswerNext(true);
  AnswerEnd();
  Start(true);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(ScannerInput()[0], EntireLine(0, 8388608).toStdString());
  EXPECT_TRUE(window_->Files().Empty());
}

TEST_F(ScanWindowTools, AFatalDiskErrorEndsWithAnIncompleteScanAndIsForgottenAtTheNextStart) {
  Map({{8, 4}, {100, 16}});
  Write("run0", {"Delvemark,BadBlock,3", "FATALDISKERROR:cannot read sector 9"});
  AnswerEnd();
  Start(false);
  ASSERT_TRUE(WaitIdle());
  // The error ends the free-space scan at its next segment.
  EXPECT_EQ(ScannerInput().size(), 3u);
  EXPECT_EQ(ScannerInput().back(), "q");
  ASSERT_EQ(dialogs_.messages.size(), 2u);
  EXPECT_EQ(dialogs_.messages[0],
            ScanTexts::ScanIncomplete("cannot read sector 9") + "\r\r" + ScanTexts::BadBlocksMet(3, "1.5 KB"));

  dialogs_.messages.clear();
  Write("run0", {});
  ForgetScannerInput();
  AnswerEnd();
  Start(false);
  EXPECT_FALSE(window_->fataldiskerror());
  EXPECT_EQ(window_->BadBlocks(), 0);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(ScannerInput().size(), 5u);  // both segments and "q"
  EXPECT_EQ(dialogs_.messages[0], L::kCaption_Completed());
}

// Fed the free-space tool's and the scanner's lines, sound and faulty ones:
// only a fatal disk error stops the segments. An error line is told at the
// end in the tool's words while the segments go on; a map the free-space tool
// got wrong ends the scan as the tool's fault, never as a full volume and
// never as a silent "Completed".
TEST_F(ScanWindowTools, ErrorLinesAndFaultyMapsAreToldForWhatTheyAre) {
  auto mapLines = [](const std::string& count, const std::vector<std::pair<uint64_t, uint64_t>>& segments) {
    std::string blank = "VDB,Blankspace" + count;
    for (auto [start, length] : segments) blank += Digits20(start) + Digits20(length);
    return std::vector<std::string>{"VDB,embedded_start,0", "VDB,blockSize,2048", "VDB,totalBlocks,4096", blank};
  };
  const std::string source = "-d /dev/fakedisk//";
  const struct Row {
    const char* what;
    std::vector<std::string> map;
    std::vector<std::vector<std::string>> runs;  // the scanner's output after each source line
    std::vector<std::string> scannerInput;
    std::vector<String> messages;
  } rows[] = {
      {"an error line in one segment after progress",
       mapLines(Digits20(3), {{8, 4}, {100, 16}, {1000, 2}}),
       {{"Delvemark,2048,FilesCreated", "Delvemark,0,Error,cannot decode the block at 6144"},
        {"Delvemark,10240,FilesCreated"}},
       {SegmentLine(4096, 2048), source, SegmentLine(51200, 8192), source, SegmentLine(512000, 1024), source, "q"},
       {L::kCaption_Completed(), ScanTexts::ScannerErrors({"cannot decode the block at 6144"}, 1),
        L::kText_SalvageSaveResults()}},
      {"a map whose segment count cannot be read",
       mapLines("two segments follow ", {{8, 4}, {100, 16}}),
       {},
       {},
       {ScanTexts::MapCountUnreadable()}},
      {"a map shorter than its count",
       mapLines(Digits20(3), {{8, 4}, {100, 16}}),
       {},
       {},
       {ScanTexts::MapShorterThanCount(3, 2)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Write("voidchart.out", row.map);
    for (size_t i = 0; i < 3; ++i) {
      if (i < row.runs.size())
        Write("run" + std::to_string(i), row.runs[i]);
      else
        std::filesystem::remove(tools_ + "run" + std::to_string(i));
    }
    ForgetScannerInput();
    dialogs_.messages.clear();
    for (size_t i = 0; i < row.messages.size(); ++i) dialogs_.AnswerNext(false);  // Cancel: no save, no other scan
    Start(false);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(ScannerInput(), row.scannerInput);
    EXPECT_EQ(dialogs_.messages, row.messages);
    EXPECT_TRUE(window_->Files().Empty());
  }
}

TEST_F(ScanWindowTools, WithoutAFreeSpaceMapAnEntireDeviceScanIsOffered) {
  Write("voidchart.out", {"FATALDISKERROR:no FAT or HFS+ file system on /dev/fakedisk"});
  dialogs_.AnswerNext(false);
  Start(false);
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0], ScanTexts::NoFreeSpaceMap("no FAT or HFS+ file system on /dev/fakedisk"));
  EXPECT_TRUE(ScannerInput().empty());

  // A map without segments is a full volume, not a damaged one; this time
  // the offer is taken.
  Map({}, 4096);
  dialogs_.messages.clear();
  dialogs_.AnswerNext(true);
  AnswerEnd();
  Start(false);
  ASSERT_TRUE(WaitFor([&] { return ScannerInput().size() == 3u; }));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(dialogs_.messages[0], ScanTexts::NoFreeSpace());
  EXPECT_TRUE(window_->Get<RadioButton>("RadioButton1", 1)->Value());
  EXPECT_EQ(ScannerInput()[0], EntireLine(0, 8388608).toStdString());
}

TEST_F(ScanWindowTools, AScannerThatEndsWithoutFinishingEndsTheScanWithAMessage) {
  Write("run0", {Found(4096, 10, "JPEG Image")});
  setenv("FAKE_SCANNER", "crash", 1);
  dialogs_.AnswerNext();
  Start(true);
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0], ScanTexts::ScanStoppedEarly());
  EXPECT_EQ(window_->pProgress, nullptr);
  EXPECT_EQ(window_->Files().Count(), 1u);
}

TEST_F(ScanWindowTools, TheCustomFormatFileGoesToTheScannerOnlyWhenItExists) {
  const std::string folder = temp_.path() + "config/Lanternquay/";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "Sigledger") << "";
  Map({{8, 4}});
  AnswerEnd();
  Start(false);
  ASSERT_TRUE(WaitIdle());
  ASSERT_FALSE(ScannerInput().empty());
  EXPECT_EQ(ScannerInput()[0], SegmentLine(4096, 2048) + " -c " + folder + "Sigledger//");

  std::filesystem::remove(folder + "Sigledger");
  ForgetScannerInput();
  AnswerEnd();
  Start(true);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(ScannerInput()[0], EntireLine(0, 8388608).toStdString());  // boot-disc mode makes none
}

TEST_F(ScanWindowTools, ALineTheShellCannotWriteEndsTheScanWithTheShellsReason) {
  // An argument line longer than the terminal takes.
  ShellModule::gCLIPath = "/" + String(std::string(4100, 'x')) + "/";
  dialogs_.AnswerNext();
  Start(true);
  ASSERT_TRUE(WaitIdle());
  Spin(200);
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_NE(dialogs_.messages[0], ScanTexts::ScanStoppedEarly());
  EXPECT_EQ(window_->pProgress, nullptr);
  EXPECT_TRUE(ScannerInput().empty());
}

TEST_F(ScanWindowTools, FilesWithUnusableNamesAreCountedAndToldAtTheEnd) {
  Write("run0", {Found(4096, 10, "a/b"), Found(8192, 10, "JPEG Image", ".."), Found(9000, 10, "JPEG Image")});
  AnswerEnd(3);
  Start(true);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(window_->Files().Count(), 1u);
  ASSERT_EQ(dialogs_.messages.size(), 3u);
  EXPECT_EQ(dialogs_.messages[1], ScanTexts::FilesLeftOut(2));
}

TEST_F(ScanWindowTools, AStoppedScanIsNeverCompletedAndItsEndStepsLeaveTheNextScanAlone) {
  Write("run0", {Found(4096, 10, "JPEG Image")});
  setenv("FAKE_SCANNER", "hang", 1);
  Start(true);
  ASSERT_TRUE(WaitFor([&] { return window_->Files().Count() == 1; }));
  // The scanner says "Finished"; Stop comes before the end steps.
  window_->gAuthenticatedShell1_GotLine("Delvemark,0,Finished");
  window_->pProgress->cPushButton()->Push();
  EXPECT_FALSE(window_->executing);

  // A scan started at once runs on, untouched by the stopped one's end.
  ForgetScannerInput();
  Start(true);
  ASSERT_TRUE(WaitFor([&] { return ScannerInput().size() == 2u; }));
  Spin(800);
  EXPECT_TRUE(window_->executing);
  EXPECT_TRUE(window_->gAuthenticatedShell1.IsRunning());
  EXPECT_TRUE(dialogs_.messages.empty());  // no "Completed", no save offer
  window_->pProgress->cPushButton()->Push();
}

TEST_F(ScanWindowTools, OnlyAnEntireDeviceScanResumesAndNeverOverRecordsThatReplacedItsOwn) {
  setenv("FAKE_SCANNER", "hang", 1);
  Write("run0", {Found(100000, 10, "JPEG Image"), "Delvemark,200000,FilesCreated"});
  Start(true);
  ASSERT_TRUE(WaitFor([&] { return window_->Files().Count() == 1; }));
  window_->pProgress->cPushButton()->Push();
  // An import replaces the records with files of its own.
  window_->Cleanup_Reset();
  window_->Process_FoundFile("jpg", "JPEG Image", 7100000, 10, kDevice);
  unsetenv("FAKE_SCANNER");
  ForgetScannerInput();
  Write("run0", {});
  dialogs_.AnswerNext(true);  // replace the results never saved
  AnswerEnd();
  Start(true);
  ASSERT_TRUE(WaitIdle());
  ASSERT_FALSE(ScannerInput().empty());
  EXPECT_EQ(ScannerInput()[0], EntireLine(0, 8388608).toStdString());

  // A free-space scan is not resumed, whatever the area radios say by the
  // time it stops; they cannot be changed while it runs.
  setenv("FAKE_SCANNER", "hang", 1);
  Map({{8, 4}, {12300, 16}});
  Write("run0", {Found(4096, 10, "GIF Image", "gif"), "Delvemark,2048,FilesCreated"});
  ForgetScannerInput();
  Start(false);
  ASSERT_TRUE(WaitFor([&] { return window_->Files().Count() == 1; }));
  EXPECT_FALSE(window_->Get<RadioButton>("RadioButton1", 1)->Enabled());
  window_->Get<RadioButton>("RadioButton1", 1)->SetValue(true);
  window_->pProgress->cPushButton()->Push();
  EXPECT_TRUE(window_->Get<RadioButton>("RadioButton1", 1)->Enabled());
  unsetenv("FAKE_SCANNER");
  ForgetScannerInput();
  Write("run0", {});
  dialogs_.AnswerNext(true);  // replace the results never saved
  AnswerEnd();
  Start(true);
  ASSERT_TRUE(WaitIdle());
  ASSERT_FALSE(ScannerInput().empty());
  EXPECT_EQ(ScannerInput()[0], EntireLine(0, 8388608).toStdString());
}

TEST_F(ScanWindowTools, ARefusedScanEndsWithTheToolsTextAndTheRecordsStay) {
  Write("run0", {Found(4096, 10, "JPEG Image"), "Delvemark,8388608,FilesCreated"});
  AnswerEnd();
  Start(true);
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(window_->Files().Count(), 1u);

  // The next scan's scanner refuses its line before it reads anything.
  dialogs_.messages.clear();
  Write("run0", {"Delvemark,0,ArgumentError,-b 512 is not a block size of this device"});
  dialogs_.AnswerNext(true);  // replace the results never saved
  dialogs_.AnswerNext();
  Start(true);
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(dialogs_.messages.size(), 2u);
  EXPECT_EQ(dialogs_.messages[1], ScanTexts::ScanFailed("-b 512 is not a block size of this device"));
  // Its tool spoke, so the earlier scan's records went.
  EXPECT_EQ(window_->Files().Count(), 0u);
}

TEST_F(ScanWindowTools, TheScannersWarningsAndFilesPastTheEndAreTold) {
  Write("run0", {"Delvemark,0,Warning,the custom-format file is damaged: built-in formats only",
                 Found(8388608 - 10, 11, "JPEG Image"), Found(4096, 10, "JPEG Image")});
  AnswerEnd(4);
  Start(true);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(window_->Files().Count(), 1u);
  ASSERT_EQ(dialogs_.messages.size(), 4u);
  EXPECT_EQ(dialogs_.messages[0], L::kCaption_Completed());
  EXPECT_EQ(dialogs_.messages[1],
            ScanTexts::ScannerWarnings({"the custom-format file is damaged: built-in formats only"}));
  EXPECT_EQ(dialogs_.messages[2], ScanTexts::FilesPastEnd(1));
}

}  // namespace
