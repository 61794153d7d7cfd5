// The services around the windows: menu shortcuts and look-ups, the
// completion sound through a real child process, the desktop, file dialogs
// and the keyboard, each with its test answer.
#include <gtest/gtest.h>

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "tests/support/EventLoopWait.h"
#include "platform/gui/Cursors.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Keyboard.h"
#include "platform/gui/Menu.h"
#include "platform/gui/Sound.h"
#include "platform/gui/TestHooks.h"

namespace {

// Cmd maps to Qt::CTRL and Option to Qt::ALT. Two cases need care: in "Cmd++" the plus sign is
// both the separator and the key, so cutting the text at every plus would lose the key, and an
// empty text must give an empty sequence, meaning no shortcut.
TEST(MenuTest, ShortcutTextsBecomeThePlatformsKeys) {
  struct Case {
    const char* text;
    QKeySequence expected;
  } cases[] = {
      {"Cmd+O", QKeySequence(Qt::CTRL | Qt::Key_O)},
      {"Cmd+?", QKeySequence(Qt::CTRL | Qt::Key_Question)},
      {"Cmd+Shift+S", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
      {"Option+X", QKeySequence(Qt::ALT | Qt::Key_X)},
      {"Cmd++", QKeySequence(Qt::CTRL | Qt::Key_Plus)},
      {"", QKeySequence()},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortcutFromText(c.text), c.expected) << c.text;
}

TEST(MenuTest, ItemsAreFoundByNameAcrossMenus) {
  MenuBar bar;
  // The menu is HelMenu and its first item HelpMenu, so the look-ups below can tell whether menus
  // and items are kept apart.
  Menu* help = bar.Append("HelMenu", "Help");
  help->Append("HelpMenu", "Show Help", "Cmd+?");
  help->Append("AppleAbout", "", "", true, MenuItem::ApplicationMenu);
  // The text "-" is what makes this item a separator.
  help->Append("UntitledMenu3", "-", "", false, MenuItem::ApplicationMenu);
  bar.Append("FileMenu", "File")->Append("FileQuit", "Quit", "Cmd+Q", true, MenuItem::Quit);

  EXPECT_EQ(bar.Item("HelpMenu")->Text(), "Show Help");
  EXPECT_EQ(bar.Item("helpmenu"), bar.Item("HelpMenu")) << "names compare ignoring case";
  EXPECT_EQ(bar.FindMenu("HelpMenu"), nullptr) << "the Help menu is only found as HelMenu";
  EXPECT_EQ(bar.FindMenu("HelMenu"), help);
  EXPECT_EQ(bar.Item("Nothing"), nullptr);
  EXPECT_TRUE(bar.Item("UntitledMenu3")->IsSeparator());
  EXPECT_FALSE(bar.Item("UntitledMenu3")->Enabled()) << "no auto-enable";
  EXPECT_TRUE(bar.Item("AppleAbout")->Enabled());
  bar.Item("AppleAbout")->SetText("About Lanternquay");
  EXPECT_EQ(bar.Item("AppleAbout")->Action()->text(), QString("About Lanternquay"));
  // Counts HelpMenu, AppleAbout and UntitledMenu3: the two given the ApplicationMenu role are
  // still actions of the menu they were appended to.
  EXPECT_EQ(help->Qt()->actions().size(), 3);
}

// A player of our own on the PATH that writes down what it was asked to play.
class FakePlayer : public ::testing::Test {
 protected:
  // PATH belongs to the whole process, so it is saved here before a test replaces it, and TearDown
  // puts it back for the tests that follow. sox has to run here too, while the real PATH still
  // leads to it.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    oldPath = qgetenv("PATH");
    soundFile = dir.filePath("EndGong.au");
    QProcess sox;
    // No input file, one channel: 0.05 seconds at 8000 samples a second makes a 400-sample tone.
    sox.start("sox", {"-n", "-r", "8000", "-c", "1", soundFile, "synth", "0.05", "sine", "440"});
    // The wait also fails when sox could not be started at all, so a missing program and a failed
    // run both lead to the fallback.
    if (!sox.waitForFinished(kEventWaitMs) || sox.exitCode() != 0) {
      // Without sox, a minimal Sun header is enough to be told a sound.
      QFile file(soundFile);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QByteArray::fromHex("2e736e64000000180000000000000002000003e800000001"));
    }
  }
  void TearDown() override { qputenv("PATH", oldPath); }
  // Writes an executable script bin/<name> that echoes its arguments into <name>.played, and
  // returns the path of that record. PATH then holds the bin directory alone, so no player
  // installed on the machine can be picked; the script still runs because it names /bin/sh in full
  // and echo is built into the shell. A second call adds to the same directory.
  QString AddPlayer(const QString& name) {
    const QString path = dir.filePath("bin/" + name);
    QDir().mkpath(dir.filePath("bin"));
    QFile script(path);
    // An ASSERT would return without a value, which a function returning QString cannot do.
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QString("#!/bin/sh\necho \"$@\" > '%1'\n").arg(dir.filePath(name + ".played")).toUtf8());
    // Closing flushes the text, so the script is complete before anything runs it.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", dir.filePath("bin").toUtf8());
    return dir.filePath(name + ".played");
  }
  QTemporaryDir dir;
  QByteArray oldPath;
  QString soundFile;
};

TEST_F(FakePlayer, TheSoundPlaysThroughTheFirstPlayerFound) {
  auto sound = Sound::Open(String::FromQString(soundFile));
  ASSERT_TRUE(sound);
  // aplay is added first, yet paplay is expected: the choice follows the order of preference in
  // Sound, not the order in which the players appeared.
  const QString aplayRecord = AddPlayer("aplay");
  const QString paplayRecord = AddPlayer("paplay");
  EXPECT_TRUE(Sound::Player().endsWith("/paplay"));
  ASSERT_TRUE(sound->Play());
  // The player writes its record in one line: it is whole once it ends.
  QString played;
  ASSERT_TRUE(WaitFor([&] {
    QFile record(paplayRecord);
    // There is no record until the script has started, so a failed open only means trying again.
    if (!record.open(QIODevice::ReadOnly)) return false;
    played = QString::fromUtf8(record.readAll());
    return played.endsWith('\n');
  })) << "the player never wrote its record";
  // Trimming drops the newline from echo; what remains shows that the sound's path was the only
  // argument.
  EXPECT_EQ(played.trimmed(), soundFile);
  EXPECT_FALSE(QFile::exists(aplayRecord));
}

TEST_F(FakePlayer, NoPlayerIsQuietAndUnreadableFilesAreNoSound) {
  // This directory is never created, so the search for a player finds nothing. Opening a sound
  // must still work, and only Play reports the lack.
  qputenv("PATH", dir.filePath("empty").toUtf8());
  auto sound = Sound::Open(String::FromQString(soundFile));
  ASSERT_TRUE(sound);
  EXPECT_EQ(Sound::Player(), "");
  EXPECT_FALSE(sound->Play());

  QFile text(dir.filePath("notes.au"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("hello");
  // The text must be on disk before Open reads it. The .au ending does not help: the content
  // decides.
  text.close();
  EXPECT_FALSE(Sound::Open(String::FromQString(text.fileName())));
  EXPECT_FALSE(Sound::Open(String::FromQString(dir.filePath("missing.au"))));
}

TEST(ServicesTest, TheDesktopIsRecordedForTests) {
  TestHooks::RecordDesktopOpens(true);
  EXPECT_TRUE(Desktop::OpenURL("https://www.example.invalid/index.html"));
  EXPECT_TRUE(Desktop::OpenFile("/tmp/HelpFiles/index.html"));
  // URLs and files share one list, in the order of the calls.
  EXPECT_EQ(TestHooks::DesktopOpens(),
            (std::vector<String>{"https://www.example.invalid/index.html", "/tmp/HelpFiles/index.html"}));
  TestHooks::Reset();
  EXPECT_FALSE(Desktop::OpenURL("no scheme here")) << "not a URL: refused without asking the desktop";
  EXPECT_FALSE(Desktop::OpenFile(""));
}

TEST(ServicesTest, FileDialogsTakeTheirAnswersFromTheTestQueue) {
  // Answers are used first in, first out: the save dialog takes the path, the open dialog the
  // empty text and the folder dialog "/media/out".
  TestHooks::AnswerNextDialog("/tmp/Lanternquay Logs");
  TestHooks::AnswerNextDialog("");
  TestHooks::AnswerNextDialog("/media/out");
  const String saved = Dialogs::SaveFile({.suggestedName = "Lanternquay Logs",
                                          .filters = {"Text (*.txt *.asc)"},
                                          .actionCaption = "Save",
                                          .cancelCaption = "Cancel"});
  const String opened = Dialogs::OpenFile({.title = "Example files"});
  const String folder = Dialogs::SelectFolder({.initialFolder = "/Volumes/"});
  EXPECT_EQ(saved, "/tmp/Lanternquay Logs");
  EXPECT_EQ(opened, "") << "answered Cancel";
  EXPECT_EQ(folder, "/media/out");
  const auto requests = TestHooks::DialogRequests();
  // Stops the test here if a request is missing, since the lines below index the list.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].kind, TestHooks::DialogKind::SaveFile);
  EXPECT_EQ(requests[0].suggestedName, "Lanternquay Logs");
  EXPECT_EQ(requests[0].filters, std::vector<String>{"Text (*.txt *.asc)"});
  EXPECT_EQ(requests[1].kind, TestHooks::DialogKind::OpenFile);
  // The save dialog was answered with "/tmp/Lanternquay Logs", so its folder "/tmp" is where this
  // one starts.
  EXPECT_EQ(requests[1].initialFolder, "/tmp")
      << "a dialog without a folder of its own starts where the last choice was";
  EXPECT_EQ(requests[2].kind, TestHooks::DialogKind::SelectFolder);
  // A folder given by the caller wins over the remembered one and keeps its trailing slash.
  EXPECT_EQ(requests[2].initialFolder, "/Volumes/");

  // Nothing queued: a test can have the dialog cancelled instead of waiting.
  TestHooks::SetCloseUnansweredModals(true);
  EXPECT_EQ(Dialogs::OpenFile(), "");
  TestHooks::Reset();
}

TEST(ServicesTest, TheKeyboardStateCanBeSetForTests) {
  TestHooks::SetModifiers(Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(Keyboard::ControlKey());
  EXPECT_TRUE(Keyboard::ShiftKey());
  EXPECT_FALSE(Keyboard::OptionKey());
  // Each call replaces the whole set, so leaving Control out releases it.
  TestHooks::SetModifiers(Qt::ShiftModifier);
  EXPECT_FALSE(Keyboard::ControlKey());
  TestHooks::Reset();
  EXPECT_FALSE(Keyboard::ControlKey() && Keyboard::ShiftKey()) << "nobody holds keys in a test run";
}

TEST(ServicesTest, TheHandCursorIsOurs) {
  ASSERT_NE(HandCursor(), nullptr);
  EXPECT_EQ(HandCursor()->shape(), Qt::PointingHandCursor);
  // Both calls must give the same pointer: the cursor is shared, not made anew for each caller.
  EXPECT_EQ(HandCursor(), HandCursor());
}

}  // namespace
