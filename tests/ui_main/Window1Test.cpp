// The main window against a described machine, a fake sudo and real shells:
// its opening in both modes, the builds it follows, the popup, the explore
// button, the other buttons and closing.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QTest>

#include "DriveRecords.h"
#include "MainWindowFixture.h"
#include "core/GlobalState.h"
#include "core/LanguageStrings.h"
#include "core/SubAppGlobals.h"
#include "devices/DriveFunctions.h"
#include "platform/Settings.h"
#include "platform/gui/TestHooks.h"
#include "tests/support/EventLoopWait.h"

using namespace gKestrelmoorGlobals1;
using namespace mainwintest;
namespace L = gKestrelmoorLanguageStrings;

namespace {

PopupMenu& Popup(Window1& window) { return *window.Get<PopupMenu>("PopupMenu1", 2); }
gCanvasButton& ExploreButton(Window1& window) { return *window.Get<gCanvasButton>("buttons", 2); }
gCanvasSubButton& ExploreSub(Window1& window) { return *window.Get<gCanvasSubButton>("subbutton", 2); }
std::string Status(Window1& window) { return window.Get<StaticText>("status")->Text().toStdString(); }
ProgressBar& Progress(Window1& window) { return *window.Get<ProgressBar>("progress"); }

// "-" for a separator row, otherwise the row's text.
std::vector<std::string> PopupRows(Window1& window) {
  std::vector<std::string> rows;
  for (int row = 0; row < Popup(window).ListCount(); ++row)
    rows.push_back(Popup(window).RowIsSeparator(row) ? "-" : Popup(window).List(row).toStdString());
  return rows;
}

std::vector<std::string> Strings(const std::vector<String>& names) {
  std::vector<std::string> strings;
  for (const String& name : names) strings.push_back(name.toStdString());
  return strings;
}

void ClickPicture(gCanvasButton& button) { QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(64, 64)); }

// Puts a new list in place of the old one, so records from an earlier step or case cannot linger.
// The popup does not change by this alone: UpdateData or the builder's Complete has to follow.
void Fill(const std::vector<gTypeValueArray::Item>& records) {
  gDriveFunctions::gDrives = std::make_shared<gTypeValueArray>();
  for (const auto& record : records) gDriveFunctions::gDrives->AddItem(record);
}

}  // namespace

TEST_F(MainWindowTest, OpensWithExploringDisabledAndTestsThePasswordOnce) {
  Window1& window = Open();
  // One queued line does the whole check: the listing under sudo tests the password, sudo -k drops
  // the cached credentials, and exit ends the shell, which the wait further down relies on.
  EXPECT_EQ(Strings(window.Shell1.commandslist), std::vector<std::string>{"sudo ls;sudo -k;exit"});
  // No real count equals -1, so the next comparison must see a difference.
  EXPECT_EQ(gDriveFunctions::gDriveOldDriveCount, -1) << "the poller's next tick builds";

  EXPECT_FALSE(Popup(window).Enabled());
  EXPECT_EQ(Popup(window).ListCount(), 0);
  EXPECT_FALSE(ExploreButton(window).flag_enabled);
  EXPECT_FALSE(ExploreSub(window).Enabled());
  EXPECT_TRUE(window.Get<gCanvasButton>("buttons", 3)->flag_enabled);
  EXPECT_TRUE(window.Get<gCanvasButton>("buttons", 4)->flag_enabled);
  EXPECT_EQ(Status(window), "");
  EXPECT_EQ(Progress(window).Maximum(), 0);
  EXPECT_EQ(window.Get<StaticText>("StaticText1")->Text(), "Welcome to " + SubAppGlobals::kApplication_Name());
  EXPECT_EQ(window.Get<StaticText>("caption", 4)->Text(), L::kCaption_Kestrelmoor());
  EXPECT_EQ(window.Get<StaticText>("caption", 3)->Text().toStdString(), "Show Help");
  EXPECT_EQ(window.Title(), SubAppGlobals::kApplication_Name());

  // Nothing explores before the first build.
  ClickPicture(ExploreButton(window));
  // The picture, the button below it and the Return key are three ways to explore, and none may
  // open a window while the list is empty.
  ExploreSub(window).Push();
  QTest::keyClick(&window, Qt::Key_Return);
  EXPECT_TRUE(opened_.empty());

  // The fake sudo's calls are read only once the shell has ended; earlier the listing might not
  // have reached it yet.
  ASSERT_TRUE(WaitFor([&] { return !window.Shell1.IsRunning(); })) << "the listing's exit ends the shell";
  const auto sudo = SudoCalls();
  EXPECT_NE(std::find(sudo.begin(), sudo.end(), "call:ls"), sudo.end());
  EXPECT_EQ(std::count(sudo.begin(), sudo.end(), "answer:wrong"), 0);
  // rfind with position 0 finds the word only at the start of the call, so this says that no call
  // runs disktool outside boot disc mode.
  for (const auto& call : ToolCalls()) EXPECT_NE(call.rfind("disktool", 0), 0u) << call;
  EXPECT_TRUE(TestHooks::ModalTitles().empty()) << "a known password asks nothing";
}

TEST_F(MainWindowTest, BootDiscModeMountsEveryDiskNumberBeforeTheShellStarts) {
  UseBootDiscMode();
  Window1& window = Open();
  // The listing names disk0 and disk1 (not the partition), so the numbers
  // run from 0 to 3; the chain has ended when the opening returns.
  const std::vector<std::string> expected = {"disktool -m disk0", "disktool -m disk1", "disktool -m disk2",
                                             "disktool -m disk3", "mount"};
  // The whole vector is compared, so the order counts too: the disk numbers ascend and the plain
  // mount comes last.
  EXPECT_EQ(ToolCalls(), expected);
  // The command has no sudo in it in this mode, which is why the fake sudo must have no calls at
  // the end.
  EXPECT_EQ(Strings(window.Shell1.commandslist), std::vector<std::string>{"ls;exit"});
  ASSERT_TRUE(WaitFor([&] { return !window.Shell1.IsRunning(); }));
  EXPECT_TRUE(SudoCalls().empty());
}

TEST_F(MainWindowTest, BuildEventsDriveTheStatusLineProgressBarAndPopup) {
  Window1& window = Open();
  auto& builder = window.gDriveBuildDriveListClass1;
  // Values other than zero, so that the zeros checked after Start show a reset and not just the
  // initial state.
  builder.minsize = builder.maxsize = 5;
  builder.Start();
  EXPECT_EQ(Status(window), "Searching");
  EXPECT_EQ(Progress(window).Maximum(), 0);
  EXPECT_EQ(builder.minsize, 0.0);
  EXPECT_EQ(builder.maxsize, 0.0);
  builder.GotQuantity(7);
  EXPECT_EQ(Progress(window).Maximum(), 7);
  // Deliberately beyond the maximum of 7 set just before.
  builder.GotDevice(9);
  EXPECT_EQ(Progress(window).Value(), 9) << "handed on unclamped";
  EXPECT_EQ(Status(window), "Searching");

  // The records must be in place before Complete, which fills the popup from them.
  Fill(TwoDisks());
  builder.Complete();
  EXPECT_EQ(Status(window), L::kText_KestrelmoorCopyright().toStdString());
  EXPECT_EQ(Progress(window).Value(), 0);
  EXPECT_EQ(Progress(window).Maximum(), 100);
  EXPECT_TRUE(Popup(window).Enabled());
  EXPECT_TRUE(ExploreButton(window).flag_enabled);
  EXPECT_TRUE(ExploreSub(window).Enabled());
  // Mounted volumes come first under their plain names, then each whole disk behind a separator
  // with its partitions. The volume Work therefore has two rows, 0 and 4.
  const std::vector<std::string> rows = {"Work 232.57 GB",
                                         "-",
                                         " /dev/disk0 ModelA 232.89 GB",
                                         " /dev/disk0s1 200.0 MB",
                                         " /dev/disk0s2 Work 232.57 GB",
                                         "-",
                                         " /dev/disk1 ModelB 74.53 GB",
                                         " /dev/disk1s1 74.21 GB"};
  EXPECT_EQ(PopupRows(window), rows);
  // drive2 runs parallel to the popup's rows and holds the BSD name for each, with an empty string
  // for a separator. Exploring depends on the two staying in step, so the sizes are compared again
  // after each later change.
  EXPECT_EQ(Strings(window.drive2),
            (std::vector<std::string>{"disk0s2", "", "disk0", "disk0s1", "disk0s2", "", "disk1", "disk1s1"}));
  EXPECT_EQ(Popup(window).ListIndex(), 0);

  // A volume mounted since comes first: the selection stays on disk1s1.
  Popup(window).SetListIndex(7);
  gDriveFunctions::gDrives->AddItem(
      Drive("disk2s1", {{"Mounted", "true"}, {"Content", "Apple_HFS"}, {"Size", "1048576"}, {"DisplayName", "Stick"}}));
  builder.Complete();
  EXPECT_EQ(PopupRows(window).at(1), "Stick 1.0 MB");
  // The selection follows the device and not the row number: Stick went in at row 1, so disk1s1 is
  // no longer at row 7, and keeping the index would have selected another row.
  EXPECT_EQ(window.drive2.at(Popup(window).ListIndex()), "disk1s1");
  EXPECT_EQ(window.drive2.size(), static_cast<size_t>(Popup(window).ListCount()));

  // Its disk unplugged: back to row 0.
  gDriveFunctions::gDrives->RemoveItem("disk1s1");
  gDriveFunctions::gDrives->RemoveItem("disk1");
  builder.Complete();
  EXPECT_EQ(Popup(window).ListIndex(), 0);
  EXPECT_EQ(window.drive2.size(), static_cast<size_t>(Popup(window).ListCount()));
  EXPECT_TRUE(window.drive0.empty() && window.drive1.empty());
}

// Closed, the popup shows a long device name whole: it widens to its longest
// row within its group box, centred, and narrows again to its design.
TEST_F(MainWindowTest, ThePopupWidensToShowALongDeviceNameWhole) {
  Window1& window = Open();
  auto& builder = window.gDriveBuildDriveListClass1;
  auto group = window.Get<GroupBox>("GroupBox1", 2);
  // Zero when the space on the left equals the space on the right. In a group 300 wide, a popup
  // 270 wide at 15 gives 30 + 270 - 300 = 0. An odd remainder cannot be halved, hence the
  // tolerance of 1 in the checks.
  auto centred = [&] { return 2 * Popup(window).Left() + Popup(window).Width() - group->Width(); };
  Fill(TwoDisks());
  builder.Complete();
  Spin(200);
  EXPECT_EQ(Popup(window).Width(), 270) << "as designed while every row fits";
  EXPECT_NEAR(centred(), 0, 1);

  gDriveFunctions::gDrives->AddItem(Drive(
      "disk2386", {{"Whole", "Yes"}, {"Size", "402653184"}, {"Drive Title", "harbour-survey-2026.img (/dev/loop12)"}}));
  builder.Complete();
  // The disk added last is expected in the last row; the assertion confirms it before the row is
  // used.
  const int row = static_cast<int>(window.drive2.size()) - 1;
  ASSERT_EQ(window.drive2.at(row), "disk2386");
  Popup(window).SetListIndex(row);
  Spin(200);  // nothing changes its size behind the window's back
  // This is the width of the text alone. The popup also needs room for its frame and arrow, so its
  // width must be greater and not merely equal.
  const int needed = QFontMetrics(Popup(window).font()).horizontalAdvance(Popup(window).itemText(row));
  EXPECT_GT(Popup(window).Width(), needed) << "the chosen row shows whole";
  EXPECT_LE(Popup(window).Width(), group->Width());
  EXPECT_NEAR(centred(), 0, 1);

  gDriveFunctions::gDrives->RemoveItem("disk2386");
  builder.Complete();
  // Read without a Spin in between, so Complete itself must bring the width back before it
  // returns.
  EXPECT_EQ(Popup(window).Width(), 270);
}

TEST_F(MainWindowTest, ExploreOpensAScanWindowOnlyForAListedDevice) {
  Window1& window = Open();
  const struct {
    const char* what;
    std::vector<gTypeValueArray::Item> records;
    // Row -1 clears the selection. Row 0 of the empty list does not exist either, so both cases
    // explore with nothing chosen.
    int row;
    const char* gone;  // a record removed after the popup was filled
    std::vector<std::string> opened;
  } cases[] = {
      {"a disk's row", TwoDisks(), 2, nullptr, {"disk0"}},   {"a volume's row", TwoDisks(), 0, nullptr, {"disk0s2"}},
      {"a separator", TwoDisks(), 1, nullptr, {}},           {"no selection", TwoDisks(), -1, nullptr, {}},
      {"a device gone since", TwoDisks(), 3, "disk0s1", {}}, {"an empty list", {}, 0, nullptr, {}},
  };
  for (const auto& c : cases) {
    // One window serves all the cases, so what the last one opened has to go first.
    opened_.clear();
    Fill(c.records);
    window.UpdateData();
    Popup(window).SetListIndex(c.row);
    // Removed after UpdateData, so the popup still shows the row while the record is gone.
    // Exploring has to look the device up again instead of relying on the row.
    if (c.gone) gDriveFunctions::gDrives->RemoveItem(c.gone);
    ExploreSub(window).Push();
    EXPECT_EQ(Strings(opened_), c.opened) << c.what;
  }

  // Return presses the Explore button.
  Fill(TwoDisks());
  window.UpdateData();
  Popup(window).SetListIndex(7);
  opened_.clear();
  QTest::keyClick(&window, Qt::Key_Return);
  EXPECT_EQ(Strings(opened_), std::vector<std::string>{"disk1s1"});

  // Two clicks on the picture a second apart open two scan windows.
  opened_.clear();
  ClickPicture(ExploreButton(window));
  // Longer than the usual double-click interval, so the second press counts as a click of its own.
  Spin(1000);
  ClickPicture(ExploreButton(window));
  EXPECT_EQ(Strings(opened_), (std::vector<std::string>{"disk1s1", "disk1s1"}));
}

TEST_F(MainWindowTest, HelpLogoAndTheMakersName) {
  Settings::Override("MakerWebsite", "https://maker.invalid/");
  Window1& window = Open();
  window.Get<gCanvasButton>("buttons", 3)->DoAction();
  // Asserted, not just expected, because the next line reads the first element.
  ASSERT_EQ(TestHooks::DesktopOpens().size(), 1u);
  EXPECT_TRUE(TestHooks::DesktopOpens()[0].endsWith("/HelpFiles/index.html")) << TestHooks::DesktopOpens()[0];

  window.Get<gCanvasButton>("buttons", 4)->DoAction();
  // Only a press is sent, with no release, here and for the maker's name below. The count stays at
  // 2, one from the help button and one from the logo button.
  QTest::mousePress(window.Get<StaticText>("caption", 3).get(), Qt::LeftButton);
  EXPECT_EQ(TestHooks::DesktopOpens().size(), 2u) << "the help caption does nothing";
  QTest::mousePress(window.Get<StaticText>("caption", 4).get(), Qt::LeftButton);
  ASSERT_EQ(TestHooks::DesktopOpens().size(), 3u) << "the maker's name opens on the press";
  EXPECT_EQ(TestHooks::DesktopOpens()[1].toStdString(), "https://maker.invalid/");
  EXPECT_EQ(TestHooks::DesktopOpens()[2].toStdString(), "https://maker.invalid/");

  window.InitialiseButton(7);  // no such button: nothing happens
  window.InitialiseButton(0);
}

TEST_F(MainWindowTest, ClosingAsksUnlessTheRunIsEnding) {
  const struct {
    const char* what;
    bool quitting;    // gDoQuit set
    const char* how;  // "box", "menu" or "app"
    int answer;       // 1 Quit, 0 Cancel, -1 no question expected
    bool closes;
  } cases[] = {
      {"the run is ending", true, "box", -1, true},
      {"Cancel", false, "box", 0, false},
      {"Cancel from File > Close", false, "menu", 0, false},
      {"Cancel of the application's quit", false, "app", 0, false},
      {"Quit", false, "box", 1, true},
      {"Quit of the application's quit", false, "app", 1, true},
  };
  for (const auto& c : cases) {
    Window1& window = Open();
    ASSERT_TRUE(WaitFor([&] { return !window.Shell1.IsRunning(); }));
    TestHooks::Reset();
    TestHooks::SetCloseUnansweredModals(true);
    // Set afresh for each case, since the end of the loop body leaves it true.
    gDoQuit = c.quitting;
    std::vector<String> asked;
    if (c.answer >= 0)
      TestHooks::AnswerNextModal([&](Window& dialog) {
        // The question's text is copied while the dialog is up, then the button whose index is the
        // expected answer is pushed, which lets the blocked close go on.
        asked.push_back(dialog.Get<StaticText>("StaticText1")->Text());
        dialog.Get<PushButton>("PushButton3", c.answer)->Push();
      });
    if (std::string(c.how) == "menu")
      EXPECT_FALSE(window.HandleMenu("FileClose")) << c.what << ": not reported as handled";
    else if (std::string(c.how) == "app")
      Window::CloseAll(true);
    else
      window.Close();
    EXPECT_EQ(window.IsClosed(), c.closes) << c.what;
    // Gives a quit still waiting in the event loop time to arrive, so that an unwanted one is
    // caught as well.
    Spin(20);
    // The application's own quit is ending the run already: no second quit.
    const bool quitsTheRun = c.closes && std::string(c.how) != "app";
    EXPECT_EQ(quits_, quitsTheRun ? std::vector<int>{0} : std::vector<int>{})
        << c.what << ": the run ends with status 0";
    if (c.answer >= 0) {
      ASSERT_EQ(asked.size(), 1u) << c.what;
      EXPECT_EQ(asked[0].toStdString(), "Are you sure you wish to quit the program ?");
    } else {
      EXPECT_TRUE(TestHooks::ModalTitles().empty()) << c.what;
    }
    // A cancelled case leaves its window open. With the flag set it closes without a question, and
    // the exit code this may add is cleared after the Spin so that it does not count in the next
    // case.
    gDoQuit = true;
    window.Close();
    Spin(20);
    quits_.clear();
  }
}

TEST_F(MainWindowTest, RescanBuildsAtOnceAndARescanDuringABuildGivesOneMore) {
  // The poller compares only while the application is in front, so without this no tick would
  // build.
  gApplication_IsFront = true;
  Window1& window = Open();
  auto& builder = window.gDriveBuildDriveListClass1;
  int builds = 0;
  std::function<void()> duringBuild, atComplete;
  // Copies of the window's own handlers. The replacements below call these; calling through the
  // builder's members instead would recurse without end.
  auto start = builder.Start, complete = builder.Complete;
  builder.Start = [&] {
    ++builds;
    start();
  };
  auto quantity = builder.GotQuantity;
  builder.GotQuantity = [&](int32_t count) {
    quantity(count);
    // The exchange empties the hook before it runs, so it acts in one build only, although
    // GotQuantity is called again in later ones.
    if (duringBuild) std::exchange(duringBuild, nullptr)();
  };
  builder.Complete = [&] {
    complete();
    // Runs after the window's own handler but still inside Complete, the moment at which a rescan
    // could be lost.
    if (atComplete) std::exchange(atComplete, nullptr)();
  };
  const auto finished = [&](int count) {
    // A build is counted when it starts, so the thread must also have stopped. The count has to
    // match exactly: one build too many lets the wait time out.
    return WaitFor([&] { return builds == count && builder.State() == Thread::kNotRunning; }, 20000);
  };

  EXPECT_FALSE(window.HandleMenu("FileRescan"));
  // A rescan shortens the timer's period to a millisecond and makes the stored count impossible,
  // so the next tick comes at once and finds a difference. The build then restores the period of
  // 3000.
  EXPECT_EQ(window.DriveArbiter.Period(), 1);
  EXPECT_EQ(gDriveFunctions::gDriveOldDeviceCount, -1);
  ASSERT_TRUE(finished(1)) << "the tick a millisecond on builds";
  EXPECT_EQ(window.DriveArbiter.Period(), 3000);
  // The described machine, each disk behind its separator.
  const auto rows = PopupRows(window);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], "-");
  // The blank after the name keeps a partition such as disk0s1 from matching.
  EXPECT_EQ(rows[1].rfind(" /dev/disk0 ", 0), 0u) << rows[1];
  EXPECT_EQ(rows[2], " /dev/disk0s1 200.0 MB");
  EXPECT_EQ(rows[3], "-");
  EXPECT_EQ(rows[4].rfind(" /dev/disk1 ", 0), 0u) << rows[4];
  EXPECT_TRUE(Popup(window).Enabled());

  // The ticks by hand from here.
  window.DriveArbiter.SetMode(Timer::kModeOff);
  // Calls the timer's handler directly, so the test alone decides when a tick falls relative to a
  // build.
  auto tick = [&] { window.DriveArbiter.Event_Action(); };
  window._FileRescan_Action();
  duringBuild = [&] {
    window._FileRescan_Action();
    tick();  // skipped: a build runs
  };
  tick();
  ASSERT_TRUE(finished(2));
  // The rescan asked for during build 2 must have been remembered, as the tick made at that time
  // started nothing. This tick turns it into build 3, and the next one finds nothing left to do.
  tick();
  ASSERT_TRUE(finished(3)) << "one more build after the running one";
  tick();
  Spin(100);
  EXPECT_EQ(builds, 3) << "and no other";

  // A rescan while the build is ending (its flag clear, its Complete still
  // running) is not lost either.
  window._FileRescan_Action();
  atComplete = [&] {
    window._FileRescan_Action();
    tick();
  };
  tick();
  ASSERT_TRUE(finished(4));
  tick();
  ASSERT_TRUE(finished(5));
  tick();
  // Time for a surplus build to start, if there were one, before the final count.
  Spin(100);
  EXPECT_EQ(builds, 5);
}
