#pragma once

#include "tests/support/EventLoopWait.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/String.h"
#include "shell/AuthenticatedShell.h"
#include "tests/support/FakeSudo.h"

// An owner of a privileged shell that records what the shell hands it. Every
// line that any owner gets is also kept for the whole test (EveryLine), so the
// confidentiality checks see the lines of every shell of the run.
struct Owner {
  Owner();
  gAuthenticatedShell shell;
  std::vector<String> lines;
  std::vector<String> errors;  // GotError messages
  int done = 0;
  int ready = 0;
  std::function<void(const String&)> onLine;
  bool Has(const String& line) const;
  bool WaitForLine(const String& line, int limitMs = kEventWaitMs,
                   std::source_location where = std::source_location::current());
  // Each line that contains text.
  std::vector<String> LinesContaining(const String& text) const;
};

// Every line that any owner got since the test began.
std::vector<String>& EveryLine();

// A fake sudo first on PATH, the run's globals set for sudo mode with the
// fake's password known, a log file, a home folder of its own (where a
// history file would land) and the application's quit recorded.
class ShellFixture : public ::testing::Test {
 protected:
  static constexpr const char* kPassword = "Pw-7f3kQ-zebra";

  void SetUp() override;
  void TearDown() override;

  // The fake sudo's record: "call:<command>", "answer:right|wrong|sentinel",
  // "timeout" and "extra:<what it asked>".
  std::vector<String> Calls() const;
  int CountCalls(const String& entry) const;
  String LogText() const;
  // No command ran through sudo and no password was asked for ("sudo -k"
  // alone, which drops a ticket, may have been called).
  bool SudoUnused() const;
  // The password is in no log line, no line given (nor any line that an owner
  // of any shell got during the test), no process's command line or
  // environment, no file under the home folder or the fake's state folder.
  void ExpectConfidential(const std::vector<String>& lines = {}) const;
  void UseBootDiscMode();

  QTemporaryDir state_;
  QTemporaryDir home_;
  QString logPath_;
  std::optional<testsupport::FakeSudoOnPath> fakeSudo_;
  QByteArray oldHome_;
  int quits_ = 0;
};

// Every process that descends from pid, pid included.
std::vector<int> Descendants(int pid);
// True while the process runs (a zombie has ended).
bool ProcessAlive(int pid);
// True when a process whose command line contains text is running.
bool ProcessRunning(const QString& text);
// True when a process runs with exactly these arguments (the program's name
// first, as it was started).
bool ProgramRunning(const QStringList& arguments);
