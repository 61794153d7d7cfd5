#pragma once

#include "tests/support/EventLoopWait.h"

#include <QString>
#include <functional>
#include <vector>

#include "platform/String.h"
#include "tests/support/TempFolder.h"

// Each test starts from a run's start values: the shared state empty, its
// own preferences folder (XDG_CONFIG_HOME), no secret store on a bus, no
// windows, no test answers left over. The sudo program is a file of the
// test's own, so "normal" and boot-disc mode are one setting apart.
class AppTestState {
 public:
  AppTestState();
  ~AppTestState();
  // Normal mode (sudo present) or boot-disc mode (sudo missing).
  void SetBootDisc(bool bootDisc);
  QString PrefsFolder() const { return prefsFolder_; }
  // The preferences file's path for this test's folder.
  QString PrefsFile() const;

 private:
  testsupport::TempFolder root_{"lq-app-test"};
  QString prefsFolder_;
  QString sudo_;
};

// The bytes of a file, or "" when it cannot be read.
std::string ReadBytes(const QString& path);
void WriteBytes(const QString& path, const std::string& bytes);
