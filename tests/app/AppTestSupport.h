#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "platform/String.h"

// Runs the event loop until pred holds or the wait gives up; returns pred.
bool WaitFor(const std::function<bool()>& pred, int limitMs = 5000);
// Runs the event loop for a while.
void Spin(int ms);
// The folder for screenshots (made when missing).
QString ArtifactsDir();
// True when the tests run on a real X server.
bool OnX11();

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
  QString root_;
  QString prefsFolder_;
  QString sudo_;
};

// The bytes of a file, or "" when it cannot be read.
std::string ReadBytes(const QString& path);
void WriteBytes(const QString& path, const std::string& bytes);
