// The scan window on Qt's offscreen platform: made from a device, its found
// files shown as type rows and a count, and closed with nothing left running.
#include <signal.h>

#include <QDir>
#include <QFile>
#include <filesystem>
#include <fstream>
#include <utility>

#include "ScanWindowSupport.h"
#include "core/FileSystem.h"
#include "core/LanguageStrings.h"
#include "salvage/SiblingHandOff.h"
#include "ui/progress/ProgressWindow.h"

using namespace scantest;

namespace {

namespace L = gKestrelmoorLanguageStrings;

using ScanWindow = ScanWindowFixture;

// The expected size, block size and title come from the record SetUp adds for disk7s1. In
// RadioButton1 index 0 is the free space and index 1 the entire device; in RadioButton2 index 1 is
// the slow scan. A FAT volume leaves both areas open and starts on the free space.
TEST_F(ScanWindow, AFatPartitionOffersBothAreasAndTheWindowStartsAsDesigned) {
  auto window = Open("disk7s1");
  ASSERT_TRUE(window->IsOpen());
  EXPECT_EQ(window->thedevice, "disk7s1");
  EXPECT_EQ(window->devsize, 8388608u);
  EXPECT_EQ(window->dablocksizeyo, "512");
  // The trailing space belongs to the value: it is why the scanner lines expected in
  // ScanWindowToolsTest.cpp have two spaces after "-e disk".
  EXPECT_TRUE(window->myformat.equalsExactly("disk "));
  EXPECT_EQ(window->Title(), "Salvage - Example Stick - /dev/disk7s1");
  for (int i : {0, 1}) EXPECT_TRUE(window->Get<RadioButton>("RadioButton1", i)->Enabled());
  EXPECT_TRUE(window->Get<RadioButton>("RadioButton1", 0)->Value());
  EXPECT_FALSE(window->Get<RadioButton>("RadioButton1", 1)->Value());
  EXPECT_TRUE(window->Get<RadioButton>("RadioButton2", 0)->Value());
  EXPECT_TRUE(window->Get<RadioButton>("RadioButton2", 1)->Enabled());
  EXPECT_FALSE(window->Get<PushButton>("PushButton2")->Visible());
  EXPECT_FALSE(window->Get<PushButton>("PushButton1")->Enabled());
  // SetUp left "11111" here, so this shows that opening the window sets the filter. The same flags
  // follow -x on the scanner's line.
  EXPECT_EQ(TallowmereFunctions::gPrefs_SalvageFilter, "00010");
  EXPECT_EQ(window->Get<StaticText>("StaticText1")->Text(), "Number of files found: 0");
  EXPECT_EQ(window->ListBox1()->Heading(ResultsList::kOffsetColumn), "Offset");
  // Opening starts both siblings, so that a preview later shows at once.
  EXPECT_EQ(siblings_->Launches(), (std::vector<std::string>{"Peekwell", "Titlewright"}));
}

// With the formats button hidden the two boxes of choices fill the column
// beside the instructions, down to the buttons' foot, each choice inside its
// box, and no band is left empty where the button would have been.
TEST_F(ScanWindow, TheBoxesOfChoicesShareTheColumnWithoutAnEmptyBand) {
  auto window = Open("disk7s1");
  ASSERT_TRUE(window->IsOpen());
  auto options = window->Get<GroupBox>("GroupBox2");
  auto speed = window->Get<GroupBox>("GroupBox1");
  auto start = window->Get<PushButton>("PushButton3");
  EXPECT_EQ(speed->Top() + speed->Height(), start->Top() + start->Height()) << "down to the buttons' foot";
  // Strictly less, so the two boxes neither touch nor overlap.
  EXPECT_LT(options->Top() + options->Height(), speed->Top());
  // One pixel of slack, since an odd height cannot be split into equal halves.
  EXPECT_NEAR(options->Height(), speed->Height(), 1);
  for (auto [box, name] : {std::pair{options, "RadioButton1"}, std::pair{speed, "RadioButton2"}}) {
    auto first = window->Get<RadioButton>(name, 0), second = window->Get<RadioButton>(name, 1);
    // A button's Top counts from the upper edge of its box. In a box 80 high with 20-high buttons
    // at 24 and 48, above is 24 and below is 80 - 68 = 12, which meets the three limits.
    const int above = first->Top(), below = box->Height() - (second->Top() + second->Height());
    EXPECT_GE(above, 20) << name << ": under the caption";
    EXPECT_GE(below, 5) << name;
    EXPECT_LE(above - below, 20) << name << ": no band above the choices";
  }
}

// disk7s2 is ext4 in the fixture. With no free-space scan to offer, both radios are disabled and
// the entire device is preselected, so the user cannot pick an area that would fail.
TEST_F(ScanWindow, AnotherFileSystemIsScannedWhole) {
  auto window = Open("disk7s2");
  for (int i : {0, 1}) EXPECT_FALSE(window->Get<RadioButton>("RadioButton1", i)->Enabled());
  EXPECT_FALSE(window->Get<RadioButton>("RadioButton1", 0)->Value());
  EXPECT_TRUE(window->Get<RadioButton>("RadioButton1", 1)->Value());
}

TEST_F(ScanWindow, ADeviceThatIsGoneGetsAMessageAndNoWindow) {
  // Queued before the call, because the message comes up inside Constructor. disk42 has neither a
  // record nor an entry in the fixture.
  dialogs_.AnswerNext();
  auto window = Window::New<TallowmereWindow>();
  EXPECT_FALSE(window->Constructor("disk42"));
  EXPECT_FALSE(window->IsOpen());
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0], "The device disk42 is no longer attached.");
}

TEST_F(ScanWindow, TypeRowsCountTheirFilesAndTheCountTextFollows) {
  auto window = Open("disk7s1");
  // The arguments are extension, type, start, length and source. Types are matched without regard
  // to case, so this file and the next share one row.
  window->Process_FoundFile("jpg", "Jpeg Image", 4096, 100, "/dev/x");
  window->Process_FoundFile("jpg", "JPEG IMAGE", 8192, 100, "/dev/x");  // the same type in other letters
  window->Process_FoundFile("png", "PNG Image", 100, 100, "/dev/x");
  window->Process_FoundFile("jpg", "Jpeg Image", 4096, 100, "/dev/X");  // a repeat: nothing changes
  // Each start differs, so none of the 1232 files is dropped as a repeat. The total is 2 JPEG + 1
  // PNG + 1232 PDF = 1235.
  for (uint64_t i = 0; i < 1232; ++i) window->Process_FoundFile("pdf", "PDF", 100000 + i, 1, "/dev/x");
  // The count text follows the records with a delay, so it is waited for. It groups thousands with
  // a comma, while the cells below hold plain digits.
  ASSERT_TRUE(WaitFor([&] { return window->Get<StaticText>("StaticText1")->Text().contains("1,235"); }));

  auto list = window->ListBox1();
  ASSERT_EQ(list->ListCount(), 3);
  const int jpeg = window->TypeRow("jpeg image");
  ASSERT_GE(jpeg, 0);
  EXPECT_TRUE(
      list->Cell(jpeg, ResultsList::kDescriptionColumn).equalsExactly("Jpeg Image"));  // as the first file wrote it
  EXPECT_EQ(list->Cell(jpeg, ResultsList::kCountColumn), "2");
  EXPECT_TRUE(list->RowIsFolder(jpeg));
  EXPECT_EQ(list->Cell(window->TypeRow("PDF"), ResultsList::kCountColumn), "1232");
  EXPECT_EQ(list->Cell(window->TypeRow("PNG Image"), ResultsList::kCountColumn), "1");
  EXPECT_EQ(list->Cell(window->TypeRow("PDF"), ResultsList::kSizeColumn), "");
  EXPECT_TRUE(list->CellBold(window->TypeRow("PDF"), ResultsList::kSizeColumn));
  EXPECT_EQ(window->Get<StaticText>("StaticText1")->Text(), "Number of files found: 1,235");

  window->Process_FoundFile("pdf", "PDF", 1, 1, "/dev/x");
  window->Process_FoundFile("pdf", "PDF", 2, 1, "/dev/x");
  // Brings the cells and the text up to date at once, without the wait used above: 1232 + 2 = 1234
  // in the row and 1235 + 2 = 1237 in total.
  window->ShowFileCounts();
  EXPECT_EQ(list->Cell(window->TypeRow("PDF"), ResultsList::kCountColumn), "1234");
  EXPECT_EQ(window->Get<StaticText>("StaticText1")->Text(), "Number of files found: 1,237");
}

// Five files are offered and two are recorded, those at starts 2 and 3. They differ in the case of
// their type and still share one row.
TEST_F(ScanWindow, OnlyTheChosenFormatsAndUsableNamesAreRecorded) {
  auto window = Open("disk7s1");
  TallowmereFunctions::salvageformats = {"PNG Image"};
  window->Process_FoundFile("jpg", "JPEG Image", 1, 1, "/dev/x");
  window->Process_FoundFile("png", "png image", 2, 1, "/dev/x");  // the choice ignores case
  window->Process_FoundFile("png", "PNG Image", 3, 1, "/dev/x");
  window->Process_FoundFile("png", "PNG Image/../x", 4, 1, "/dev/x");
  // An empty list of choices admits every type, so the next file is turned away for the carriage
  // return in its extension and not for its format.
  TallowmereFunctions::salvageformats.clear();
  window->Process_FoundFile("p\rng", "JPEG Image", 5, 1, "/dev/x");
  window->ShowFileCounts();
  EXPECT_EQ(window->Files().Count(), 2u);
  EXPECT_EQ(window->Files().RefusedCount(), 1u);  // the name with "/" had passed the format choice
  EXPECT_EQ(window->ListBox1()->ListCount(), 1);
  EXPECT_EQ(window->Get<StaticText>("StaticText1")->Text(), "Number of files found: 2");
}

TEST_F(ScanWindow, TheResetEmptiesRecordsRowsAndCount) {
  auto window = Open("disk7s1");
  window->Process_FoundFile("jpg", "JPEG", 1, 1, "/dev/x");
  window->Process_FoundFile("png", "PNG", 2, 1, "/dev/x");
  window->ShowFileCounts();
  // Copied before the reset, to show afterwards that an id from the old records no longer finds
  // anything.
  const RecordId old = *window->Files().begin();
  window->Cleanup_Reset();
  EXPECT_TRUE(window->Files().Empty());
  EXPECT_FALSE(window->Files().Has(old));
  EXPECT_EQ(window->ListBox1()->ListCount(), 0);
  EXPECT_EQ(window->Get<StaticText>("StaticText1")->Text(), "Number of files found: 0");
  EXPECT_EQ(window->TypeRow("JPEG"), -1);

  // The same file as before the reset. It counts as new, so the reset must also forget what
  // repeats are checked against, and the type must get a fresh row instead of the old row's
  // number.
  window->Process_FoundFile("jpg", "JPEG", 1, 1, "/dev/x");  // a new first row after the reset
  window->ShowFileCounts();
  EXPECT_EQ(window->ListBox1()->ListCount(), 1);
  EXPECT_EQ(window->ListBox1()->Cell(0, ResultsList::kCountColumn), "1");
}

// Starts a long-running tool in each of the three shells, closes the window and checks that
// shells, tools, progress window and the window's own preview file are gone, with the shells
// stopped in a fixed order.
TEST_F(ScanWindow, ClosingStopsEveryShellAndLeavesNothingRunning) {
  using namespace gKestrelmoorGlobals1;
  gCDBuild = true;  // boot-disc mode: the shells run their commands without sudo
  gSudo = gSudoKill = "";
  auto window = Open("disk7s1");
  window->pProgress = ProgressWindow::Open(true, 1000, L::kCaption_BadBlocks(), L::kCaption_Found());
  // A second reference keeps the progress window alive after Close clears the window's own
  // pointer, so that IsClosed can still be asked.
  auto progress = window->pProgress;

  // A preview of this window and one of another window in the temporary folder.
  const std::string temporary = FS_FolderItemToUnescapedUnixPath(FS_TempFolder()).toStdString();
  // With an empty folder name the two preview files would land in the current directory.
  ASSERT_FALSE(temporary.empty());
  // A preview's file name begins with its window's owner text. That is how closing can remove this
  // window's file and spare the one with another owner.
  const std::string preview = temporary + window->PreviewOwner().toStdString() + "1.jpg";
  const std::string others = temporary + TallowmereFunctions::Salvage_NewPreviewOwner().toStdString() + "1.jpg";
  std::ofstream(preview) << "x";
  std::ofstream(others) << "x";

  // Each shell runs a tool that would run for an hour.
  gAuthenticatedShell* shells[] = {&window->gAuthenticatedShell1, &window->gAuthenticatedShell2,
                                   &window->gAuthenticatedShell3};
  // Three different durations, so that each command line identifies the tool of one shell.
  const std::vector<std::string> sleeps[] = {{"sleep", "3601"}, {"sleep", "3602"}, {"sleep", "3603"}};
  std::vector<int> pids;
  for (int i = 0; i < 3; ++i) {
    // The command has to be in the list before Initialise starts the shell.
    shells[i]->commandslist.push_back("sleep " + String(sleeps[i][1]));
    shells[i]->Initialise();
  }
  // Close is tested against tools that are really running, so exactly one process per command line
  // is awaited first.
  ASSERT_TRUE(WaitFor(
      [&] {
        for (const auto& words : sleeps)
          if (ProcessesRunning(words).size() != 1) return false;
        return true;
      },
      30000));
  // Collected before Close, while the shells and tools can still be looked up. The list ends up
  // with six entries: three shells and their three sleeps, since a killed shell could leave its
  // tool behind.
  for (int i = 0; i < 3; ++i) pids.push_back(shells[i]->PID());
  for (const auto& words : sleeps) pids.push_back(ProcessesRunning(words)[0]);

  window->Close();
  EXPECT_EQ(window->pProgress, nullptr);
  EXPECT_TRUE(progress->IsClosed());
  EXPECT_FALSE(std::filesystem::exists(preview));
  EXPECT_TRUE(std::filesystem::exists(others));
  std::filesystem::remove(others);
  // Killed processes end once the kernel gets round to them.
  for (int pid : pids) EXPECT_TRUE(WaitFor([&] { return !Alive(pid); })) << pid;
  for (gAuthenticatedShell* shell : shells) EXPECT_FALSE(shell->IsRunning());

  const String log = LogText();
  // The positions of the three texts in the log give the order of the kills: scan, preview,
  // harvest.
  const int64_t scan = log.findExact("Trying to kill Scan Shell"),
                preview2 = log.findExact("Trying to kill Preview Shell"),
                harvest = log.findExact("Trying to kill Harvest Shell");
  EXPECT_TRUE(scan > 0 && scan < preview2 && preview2 < harvest) << log;
  // The fixture's TearDown does not reset this flag, so boot-disc mode would carry over into the
  // next test.
  gCDBuild = false;
}

// No shell is started here, yet each Done handler must run once. The order is checked right after
// Close without a wait, so the handlers have to run before Close returns.
TEST_F(ScanWindow, AWindowThatNeverScannedStillStopsItsShellsInOrder) {
  auto window = Open("disk7s1");
  int done = 0;
  std::vector<String> order;
  window->gAuthenticatedShell1.Done = [&](gAuthenticatedShell&) { order.push_back("Scan"), ++done; };
  window->gAuthenticatedShell2.Done = [&](gAuthenticatedShell&) { order.push_back("Preview"), ++done; };
  window->gAuthenticatedShell3.Done = [&](gAuthenticatedShell&) { order.push_back("Harvest"), ++done; };
  window->Close();
  EXPECT_EQ(order, (std::vector<String>{"Scan", "Preview", "Harvest"}));
}

TEST_F(ScanWindow, ArrowKeysMoveTheSelectionAndSelectAllTakesEveryRow) {
  auto window = Open("disk7s1");
  auto list = window->ListBox1();
  // Characters 30 and 31 are the up and down arrow keys. ListIndex is -1 while nothing is
  // selected.
  window->Event_KeyDown(String::FromChar(31));  // an empty list: nothing
  window->_EditSelectAll_Action();
  EXPECT_EQ(list->ListIndex(), -1);
  // Start, length and source are the same for the three files. The differing type is enough to
  // keep them from being repeats, which gives three rows.
  for (const char* type : {"A", "B", "C"}) window->Process_FoundFile("e", type, 1, 1, "/dev/x");
  window->Event_KeyDown(String::FromChar(30));  // up with nothing selected: nothing
  EXPECT_EQ(list->ListIndex(), -1);
  window->Event_KeyDown(String::FromChar(31));  // down with nothing selected: the first row
  EXPECT_EQ(list->ListIndex(), 0);
  // From row 0 the three presses lead to 1, 2 and again 2: the selection does not wrap round to
  // the top.
  window->Event_KeyDown(String::FromChar(31));
  window->Event_KeyDown(String::FromChar(31));
  window->Event_KeyDown(String::FromChar(31));  // on the last row: it stays
  EXPECT_EQ(list->ListIndex(), 2);
  window->Event_KeyDown(String::FromChar(30));
  EXPECT_EQ(list->ListIndex(), 1);
  // Replaces the single selection on row 1 with all three rows.
  window->_EditSelectAll_Action();
  EXPECT_EQ(list->SelCount(), 3);
}

}  // namespace
