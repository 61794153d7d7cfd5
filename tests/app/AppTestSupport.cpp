/*
 * Gives application tests a known starting point inside one process. The constructor points the
 * preferences folder and the sudo setting into a temporary folder, then resets the globals, hooks,
 * codec and caller that an earlier test may have changed. The destructor closes the windows first
 * and then takes back the hooks and setting overrides.
 */
#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include "app/Preferences.h"
#include "app/SecretStore.h"
#include "app/StartupTrace.h"
#include "app/VersionCheck.h"
#include "core/GlobalState.h"
#include "platform/Settings.h"
#include "platform/gui/TestHooks.h"
#include "platform/gui/Window.h"
#include "tests/support/QtApplication.h"

namespace {
// The password store is the process's memory unless a test brings its own
// session bus with a Secret Service.
const bool kNoSessionBus = testsupport::BeforeQtApplication([] {
  // With LQ_KEYRING_SESSION set the bus address stays, which is how the keyring test's child half
  // reaches its own daemon.
  if (qEnvironmentVariableIsEmpty("LQ_KEYRING_SESSION")) qunsetenv("DBUS_SESSION_BUS_ADDRESS");
});
}  // namespace

AppTestState::AppTestState() {
  using namespace gKestrelmoorGlobals1;
  const QString root = QString::fromStdString(root_.path());
  prefsFolder_ = root + "config/Lanternquay";
  qputenv("XDG_CONFIG_HOME", (root + "config").toUtf8());
  sudo_ = root + "sudo";
  SetBootDisc(false);
  Settings::Override("VersionServerHost", "");

  gCDBuild = false;
  colon = cr = comma = String();
  gSudo = gCLIRoot = gSudoKill = String();
  gDoQuit = gDoneStartup = gApplication_IsFront = false;
  gRootPass = String();
  gPrefsDisableFutureVersionChecks = false;
  gPrefs_LastVersion = String();
  gTimes = 0;
  gFirstDateRun = 0;
  logfilestream = FolderItem();
  gLogToScreen = false;
  ShellModule::gCLIPath = String();

  TestHooks::Reset();
  TestHooks::SetCloseUnansweredModals(true);
  TestHooks::RecordDesktopOpens(true);
  SecretStore::Reset();
  // Two nulls bring the real codec back, so a test must set its own codec after building the
  // state.
  PreferencesModule1::SetCodec(nullptr, nullptr);
  DUVirodAzuzModule::SetNetworkTest(nullptr);
  DUVirodAzuzModule::DUVirodAzuzCaller.reset();
  StartupTrace::Clear();
}

AppTestState::~AppTestState() {
  for (Window* window : Window::OpenWindows()) window->Close();
  // Lets the event loop run what the closing windows have posted before the hooks are reset.
  Spin(10);
  TestHooks::Reset();
  DUVirodAzuzModule::SetNetworkTest(nullptr);
  DUVirodAzuzModule::DUVirodAzuzCaller.reset();
  PreferencesModule1::SetCodec(nullptr, nullptr);
  Settings::ClearOverrides();
}

void AppTestState::SetBootDisc(bool bootDisc) {
  // Removing the file first makes both directions work: boot-disc mode ends with nothing at the
  // path, normal mode with a fresh file. The setting names the same path either way.
  QFile::remove(sudo_);
  if (!bootDisc) {
    QFile file(sudo_);
    if (file.open(QIODevice::WriteOnly)) file.write("#!/bin/sh\n");
  }
  Settings::Override("SudoProgram", sudo_.toStdString());
}

QString AppTestState::PrefsFile() const { return prefsFolder_ + "/Lanternquay Prefs"; }

std::string ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

void WriteBytes(const QString& path, const std::string& bytes) {
  QFile file(path);
  // A failed ASSERT leaves only this function, so the calling test goes on.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}
