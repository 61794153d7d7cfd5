/*
 * Gives the shell tests a sandbox, a recorder for what a shell raises, and probes into running
 * processes. ShellFixture::SetUp points HOME, the log and the shared globals at temporary folders
 * and installs the fake sudo; TearDown undoes this after each test. An Owner hooks its shell's
 * events and keeps the lines, which also go into one list shared by all Owners. Tests then compare
 * those lines with the fake sudo's record of calls and with the log, and ExpectConfidential
 * searches all of them for the password.
 */
#include "ShellTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <iostream>

#include "core/GlobalState.h"
#include "platform/gui/TestHooks.h"
#include "platform/gui/Window.h"
#include "tests/support/RunProcesses.h"

using namespace gKestrelmoorGlobals1;

namespace {

// The fake sudo's switches (see tests/shell/fake-sudo/sudo).
const char* const kFakeSudoOptions[] = {"FAKE_SUDO_REFUSE",  "FAKE_SUDO_SPLIT",       "FAKE_SUDO_ECHO",
                                        "FAKE_SUDO_TIMEOUT", "FAKE_SUDO_NOT_ALLOWED", "FAKE_SUDO_EXTRA_PROMPT"};

// A file that cannot be opened reads as empty, so a log or call record not yet written counts as
// having no entries.
QByteArray ReadWhole(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

}  // namespace

// Outlives the Owners, so lines of an Owner already destroyed are still checked; SetUp empties it
// for each test.
std::vector<String>& EveryLine() {
  static std::vector<String> lines;
  return lines;
}

Owner::Owner() {
  // The handlers capture this, so an Owner must stay where it was built while its shell can raise
  // events.
  shell.GotLine = [this](gAuthenticatedShell&, const String& line) {
    lines.push_back(line);
    EveryLine().push_back(line);
    if (onLine) onLine(line);
  };
  shell.GotError = [this](gAuthenticatedShell&, const String& message) { errors.push_back(message); };
  shell.Done = [this](gAuthenticatedShell&) { ++done; };
  shell.ReadyToStart = [this](gAuthenticatedShell&) { ++ready; };
}

bool Owner::Has(const String& line) const {
  for (const String& got : lines) {
    if (got.equalsExactly(line)) return true;
  }
  return false;
}

std::vector<String> Owner::LinesContaining(const String& text) const {
  std::vector<String> found;
  for (const String& line : lines) {
    // findExact counts from 1 and gives 0 for no match, so a line that starts with the text yields
    // 1 and is kept.
    if (line.findExact(text) > 0) found.push_back(line);
  }
  return found;
}

bool Owner::WaitForLine(const String& line, int limitMs, std::source_location where) {
  // Looks through all lines so far, so one that came before the call ends the wait at once, and a
  // repeat of an earlier line cannot be waited for.
  return WaitFor([&] { return Has(line); }, limitMs, where);
}

void ShellFixture::SetUp() {
  ASSERT_TRUE(state_.isValid() && home_.isValid());
  fakeSudo_.emplace(state_.path().toStdString(), kPassword);
  oldHome_ = qgetenv("HOME");
  qputenv("HOME", home_.path().toUtf8());
  for (const char* option : kFakeSudoOptions) qunsetenv(option);
  EveryLine().clear();

  gCDBuild = false;
  gSudo = "sudo ";
  gSudoKill = ";sudo -k";
  gRootPass = kPassword;
  gDoQuit = false;
  gLogToScreen = false;
  logPath_ = home_.filePath("Lanternquay Logs");
  logfilestream = FolderItem(String::FromQString(logPath_));
  quits_ = 0;
  gAuthenticatedShell::SetQuitHandler([this] { ++quits_; });
  TestHooks::SetCloseUnansweredModals(true);
}

void ShellFixture::TearDown() {
  if (HasFailure()) std::cerr << "The log of the run:\n" << LogText().replaceAllExact("\r", "\n") << "\n";
  for (Window* window : Window::OpenWindows()) window->Close();
  TestHooks::Reset();
  // The handler captures this fixture, which is destroyed after the test.
  gAuthenticatedShell::SetQuitHandler(nullptr);
  logfilestream = FolderItem();
  gDoQuit = false;
  fakeSudo_.reset();
  qputenv("HOME", oldHome_);
  for (const char* option : kFakeSudoOptions) qunsetenv(option);
}

void ShellFixture::UseBootDiscMode() {
  gCDBuild = true;
  gSudo = "";
  gSudoKill = "";
}

std::vector<String> ShellFixture::Calls() const {
  std::vector<String> calls;
  // The newline after the last entry leaves an empty piece, which is dropped.
  for (const QByteArray& line : ReadWhole(state_.filePath("calls")).split('\n')) {
    if (!line.isEmpty()) calls.push_back(String::FromQByteArray(line));
  }
  return calls;
}

int ShellFixture::CountCalls(const String& entry) const {
  int count = 0;
  for (const String& call : Calls()) count += call.equalsExactly(entry);
  return count;
}

bool ShellFixture::SudoUnused() const {
  for (const String& call : Calls()) {
    // A bare "call:" is let through; any other entry, such as "call:echo first", makes the result
    // false.
    if (!call.equalsExactly("call:")) return false;
  }
  return true;
}

String ShellFixture::LogText() const { return String::FromQByteArray(ReadWhole(logPath_)); }

void ShellFixture::ExpectConfidential(const std::vector<String>& lines) const {
  const QByteArray password(kPassword);
  EXPECT_FALSE(LogText().toQByteArray().contains(password)) << "the log holds the password";
  for (const String& line : lines) EXPECT_FALSE(line.toQByteArray().contains(password)) << "a line holds it";
  for (const String& line : EveryLine()) {
    EXPECT_FALSE(line.toQByteArray().contains(password)) << "a shell handed its owner a line holding it";
  }
  // Sees only processes alive now, so a test that wants the shell's own covered calls this before
  // stopping it.
  for (int pid : testsupport::AllProcesses()) {
    EXPECT_EQ(testsupport::ProcText(pid, "cmdline").find(kPassword), std::string::npos) << pid << " command line";
    EXPECT_EQ(testsupport::ProcText(pid, "environ").find(kPassword), std::string::npos) << pid << " environment";
  }
  for (const QString& root : {home_.path(), state_.path()}) {
    QDirIterator files(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      const QString path = files.next();
      // This file holds the password the fake sudo accepts, so it is bound to match.
      if (path == state_.filePath("secret")) continue;
      EXPECT_FALSE(ReadWhole(path).contains(password)) << path.toStdString();
    }
  }
}

std::vector<int> Descendants(int pid) {
  std::vector<int> found{pid};
  bool grew = true;
  // Passes repeat until one adds nothing, since a child may be listed before its parent. With pid
  // 100 and a listing of 300 (parent 200), then 200 (parent 100), the first pass finds 200, the
  // second 300, and the third ends the loop.
  while (grew) {
    grew = false;
    for (int child : testsupport::AllProcesses()) {
      if (std::find(found.begin(), found.end(), child) != found.end()) continue;
      const auto stat = testsupport::StatOf(child);
      if (!stat || stat->state == 'Z') continue;
      if (std::find(found.begin(), found.end(), stat->parent) != found.end()) {
        found.push_back(child);
        grew = true;
      }
    }
  }
  return found;
}

// Matches the text anywhere in a command line, so a bash or sudo whose arguments contain it counts
// too.
bool ProcessRunning(const QString& text) {
  for (int pid : testsupport::AllProcesses())
    if (testsupport::CommandLineOf(pid).find(text.toStdString()) != std::string::npos && testsupport::Alive(pid))
      return true;
  return false;
}

bool ProgramRunning(const QStringList& arguments) {
  std::vector<std::string> words;
  for (const QString& argument : arguments) words.push_back(argument.toStdString());
  return !testsupport::ProcessesRunning(words).empty();
}

bool ProcessAlive(int pid) { return testsupport::Alive(pid); }
