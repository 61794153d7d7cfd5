// The log: the entry's shape, the Logs window that comes and goes with it,
// the log file appended to and closed at every entry, and both at once.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <filesystem>

#include "CoreGuiSupport.h"
#include "core/App.h"
#include "core/GlobalState.h"
#include "core/LogModule.h"
#include "core/LogWindow.h"

using LogModule::Application_Log;
namespace G = gKestrelmoorGlobals1;

namespace {

// Screen text ends each entry with CR, the log file with a line feed; a message's own CR goes into
// both unchanged.
const String kCR = String::FromChar(13);

// Both log targets are globals, so each test starts and ends with them off and with the Logs
// window closed. SetUp also gives the screen entries back to the Logs window, because one test
// takes that target away.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    G::gLogToScreen = false;
    G::logfilestream = FolderItem();
    LogWindow::TakeScreenEntries();
  }
  void TearDown() override {
    G::gLogToScreen = false;
    G::logfilestream = FolderItem();
    if (auto window = LogWindow::IfOpen()) window->Close();
  }

  // Gives an empty string both for no window and for an empty one; tests that need the difference
  // ask IfOpen as well.
  static String ScreenText() {
    auto window = LogWindow::IfOpen();
    return window ? window->EditField1()->Text() : String();
  }
  static QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // Searches the open windows by type and so does not rely on what IfOpen reports.
  static bool AnyLogWindowOpen() {
    for (Window* w : Window::OpenWindows())
      if (dynamic_cast<LogWindow*>(w)) return true;
    return false;
  }
};

// The time stamp an entry written between the two moments may carry.
bool StampFits(const String& stamp, const QDateTime& before, const QDateTime& after) {
  // Stamps hold whole seconds, so one per second is tried. From 10:00:00.9 to 10:00:01.1 the steps
  // are 00.9 and 01.9; without the extra second the loop would stop before 01.9 and refuse a stamp
  // of 10:00:01.
  for (QDateTime t = before; t <= after.addSecs(1); t = t.addSecs(1)) {
    if (stamp.equalsExactly(LogModule::TimeStamp(t))) return true;
  }
  return false;
}

// How many file descriptors of this process point at the path.
int OpenHandlesTo(const QString& path) {
  int count = 0;
  std::error_code error;
  // The error codes keep a descriptor that vanishes during the walk from throwing. The kernel
  // reports resolved paths, so path must be absolute and free of symbolic links to match.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    std::error_code linkError;
    const auto target = std::filesystem::read_symlink(entry.path(), linkError);
    if (!linkError && QString::fromStdString(target.string()) == path) ++count;
  }
  return count;
}

}  // namespace

TEST_F(LogTest, WithBothTargetsOffNothingHappens) {
  Application_Log("dropped");
  EXPECT_FALSE(LogWindow::IfOpen());
  EXPECT_FALSE(AnyLogWindowOpen());
}

TEST_F(LogTest, ScreenEntriesGoNowhereUntilTheApplicationObjectGivesThemToTheLogsWindow) {
  // An empty target drops screen entries even with gLogToScreen on. Constructing AppBase connects
  // the Logs window again, and the dropped entry does not turn up later.
  LogModule::SetScreenTarget({});
  G::gLogToScreen = true;
  Application_Log("dropped");
  EXPECT_FALSE(AnyLogWindowOpen());
  AppBase app;
  Application_Log("shown");
  EXPECT_TRUE(ScreenText().contains("shown"));
  EXPECT_FALSE(ScreenText().contains("dropped"));
}

TEST_F(LogTest, TheStampIsTheLongDateABlankAndTheLongTimeWithSeconds) {
  // Year, day, hour and minute contain no 04, so finding it below points to the seconds.
  const QDateTime moment(QDate(2026, 3, 9), QTime(7, 5, 4));
  const String stamp = LogModule::TimeStamp(moment);
  const QLocale locale = QLocale::system();
  EXPECT_TRUE(stamp.startsWith(String::FromQString(locale.toString(moment.date(), QLocale::LongFormat)) + " "));
  EXPECT_TRUE(stamp.contains(String::FromQString(locale.toString(moment.time(), QLocale::LongFormat))));
  EXPECT_TRUE(stamp.contains("04")) << stamp << ": seconds shown";
}

TEST_F(LogTest, TheFirstScreenEntryOpensTheLogsWindowAndAClosedOneComesBackEmpty) {
  G::gLogToScreen = true;
  const QDateTime before = QDateTime::currentDateTime();
  Application_Log("first");
  Application_Log("");
  Application_Log("two" + kCR + "lines");
  const QDateTime after = QDateTime::currentDateTime();

  auto window = LogWindow::IfOpen();
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->IsOpen()) << "shown from its creation";
  EXPECT_TRUE(window->Title().equalsExactly("Logs"));
  EXPECT_EQ(window->Design().frame, Frame::Floating);

  // Three entries, each "stamp - message" ending in CR; the message's own CR
  // makes a line of its own.
  const String text = ScreenText();
  // Two entries of one line and one of two lines bring four CRs, which split the text into five
  // fields with the last one empty.
  ASSERT_EQ(text.countFields(kCR), 5) << text;
  const String expectedMessages[] = {"first", "", "two", "lines"};
  for (int line = 1; line <= 3; ++line) {
    const String entry = text.nthField(kCR, line);
    // Positions count from 1: in "S - first" the separator is found at 2, so left(1) gives S and
    // mid(5) gives first. Zero would mean not found.
    const int64_t dash = entry.findExact(" - ");
    ASSERT_GT(dash, 0) << entry;
    EXPECT_TRUE(StampFits(entry.left(dash - 1), before, after)) << entry;
    EXPECT_TRUE(entry.mid(dash + 3).equalsExactly(expectedMessages[line - 1])) << entry;
  }
  EXPECT_TRUE(text.nthField(kCR, 4).equalsExactly("lines"));
  EXPECT_TRUE(text.endsWith(kCR));

  // What the user types stays; the next entry goes after it.
  window->EditField1()->SetText(text + "typed by hand");
  Application_Log("after typing");
  EXPECT_TRUE(ScreenText().contains("typed by hand"));
  EXPECT_TRUE(ScreenText().endsWith(" - after typing" + kCR));
  EXPECT_EQ(LogWindow::IfOpen(), window) << "one Logs window at a time";

  // Closed by the user: the next entry opens a new window with only itself.
  window->Close();
  EXPECT_FALSE(LogWindow::IfOpen());
  Application_Log("fresh");
  auto again = LogWindow::IfOpen();
  ASSERT_TRUE(again);
  // window still owns the closed one, so the new window cannot have got the same address by
  // chance.
  EXPECT_NE(again, window);
  EXPECT_EQ(ScreenText().countFields(kCR), 2);
  EXPECT_TRUE(ScreenText().endsWith(" - fresh" + kCR));
}

TEST_F(LogTest, TheFileKeepsWhatItHeldGetsOneLinePerEntryAndIsClosedAfterEach) {
  const QString path = FreshFolder() + QStringLiteral("/Lanternquay Logs");
  {
    // The inner block closes the file, and so writes it out, before the first entry is logged.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("earlier contents\n");
  }
  G::logfilestream = FolderItem(String::FromQString(path));
  const QDateTime before = QDateTime::currentDateTime();
  Application_Log("one");
  EXPECT_EQ(OpenHandlesTo(path), 0) << "no stream stays open between entries";
  Application_Log("a" + kCR + "b");
  const QDateTime after = QDateTime::currentDateTime();

  const QByteArray bytes = FileBytes(path);
  ASSERT_TRUE(bytes.startsWith("earlier contents\n"));
  // 17 is the length of the earlier line with its line feed.
  const QList<QByteArray> lines = bytes.mid(17).split('\n');
  ASSERT_EQ(lines.size(), 3) << bytes.toStdString();  // two lines and the empty rest
  EXPECT_TRUE(lines[2].isEmpty());
  const String first = String::FromQByteArray(lines[0]);
  const int64_t dash = first.findExact(" - ");
  EXPECT_TRUE(StampFits(first.left(dash - 1), before, after)) << first;
  EXPECT_TRUE(first.mid(dash + 3).equalsExactly("one"));
  EXPECT_TRUE(lines[1].endsWith(" - a\rb")) << "CR passes through unchanged";
  EXPECT_FALSE(LogWindow::IfOpen()) << "file logging alone opens no window";

  // Each entry is complete on disk: a file removed between entries comes back
  // holding only the next one.
  ASSERT_TRUE(QFile::remove(path));
  Application_Log("after removal");
  EXPECT_TRUE(FileBytes(path).endsWith(" - after removal\n"));
  EXPECT_EQ(FileBytes(path).count('\n'), 1);
}

TEST_F(LogTest, AFileThatCannotBeOpenedLosesOnlyThatEntry) {
  const QString folder = FreshFolder() + QStringLiteral("/later");
  const QString path = folder + QStringLiteral("/log.txt");
  G::logfilestream = FolderItem(String::FromQString(path));
  // Logging neither creates the missing folder nor holds the entry back until there is one.
  Application_Log("lost");  // its folder does not exist yet
  EXPECT_FALSE(QFile::exists(path));
  ASSERT_TRUE(QDir().mkpath(folder));
  Application_Log("kept");
  const QByteArray bytes = FileBytes(path);
  EXPECT_FALSE(bytes.contains("lost"));
  EXPECT_TRUE(bytes.endsWith(" - kept\n"));

  // A folder in the file's place: silent as well.
  G::logfilestream = FolderItem(String::FromQString(folder));
  // Passes if the call returns without throwing; nothing is read back.
  Application_Log("into a folder");
}

TEST_F(LogTest, BothTargetsGetTheSameEntry) {
  const QString path = FreshFolder() + QStringLiteral("/both.log");
  G::gLogToScreen = true;
  G::logfilestream = FolderItem(String::FromQString(path));
  for (int i = 0; i < 5; ++i) Application_Log("entry " + String::FromInt(i));

  const String screen = ScreenText();
  const QList<QByteArray> lines = FileBytes(path).split('\n');
  // Five entries each close with a separator, so both sides split into six parts, the last one
  // empty.
  ASSERT_EQ(screen.countFields(kCR), 6);
  ASSERT_EQ(lines.size(), 6);
  for (int i = 0; i < 5; ++i) {
    // The stamp is part of the comparison, so both targets must get the same text, not two entries
    // stamped one after the other.
    EXPECT_TRUE(screen.nthField(kCR, i + 1).equalsExactly(String::FromQByteArray(lines[i]))) << i;
  }
}

TEST_F(LogTest, TheKnownPasswordNeverReachesTheLog) {
  // The fixture does not reset gRootPass, so the test puts it back itself.
  const String saved = G::gRootPass;
  const QString path = FreshFolder() + QStringLiteral("/secret.log");
  G::gLogToScreen = true;
  G::logfilestream = FolderItem(String::FromQString(path));

  G::gRootPass = "s3cret pass";
  // The message holds the password in plain text; both targets must be free of it, and the file
  // must show asterisks in its place with the rest of the line unchanged.
  Application_Log("@@@ echo s3cret pass | sudo -S ls");
  // Nothing to hide while no password is known.
  G::gRootPass = G::kNoPasswordSupplied;
  Application_Log("NoPassWordSupplied stays readable");
  G::gRootPass = "";
  Application_Log("plain");
  G::gRootPass = saved;

  const QByteArray file = FileBytes(path);
  const String screen = ScreenText();
  EXPECT_FALSE(file.contains("s3cret")) << file.toStdString();
  EXPECT_FALSE(screen.contains("s3cret"));
  EXPECT_TRUE(file.contains("@@@ echo ******** | sudo -S ls"));
  EXPECT_TRUE(file.contains(" - NoPassWordSupplied stays readable\n"));
  EXPECT_TRUE(screen.contains(" - plain"));
}
