#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

#include "AppTestSupport.h"
#include "app/Preferences.h"
#include "app/SecretStore.h"
#include "core/GlobalState.h"

using namespace gKestrelmoorGlobals1;

// Without a Secret Service on the session bus (this test program runs with
// none) the password lives in the process's memory for the run only.
TEST(SecretStore, WithoutASessionBusThePasswordStaysInMemory) {
  AppTestState state;
  EXPECT_FALSE(SecretStore::UsesSecretService());
  gRootPass = "in-memory";
  PreferencesModule1::Global_WritePrefs();
  gRootPass = String();
  PreferencesModule1::Global_CheckPrefs();
  EXPECT_EQ(gRootPass.bytes(), "in-memory");

  // A new run knows nothing of it.
  SecretStore::Reset();
  gRootPass = String();
  PreferencesModule1::Global_CheckPrefs();
  EXPECT_EQ(gRootPass.bytes(), "NoPassWordSupplied");
}

// The real store: a private session bus with a keyring daemon of its own,
// in which this test program runs its child half below.
TEST(SecretStore, KeyringKeepsThePasswordBetweenRuns) {
  if (qEnvironmentVariableIsSet("LQ_KEYRING_SESSION")) GTEST_SKIP() << "runs inside its own session";
  const QString busRunner = QStandardPaths::findExecutable("dbus-run-session");
  const QString keyring = QStandardPaths::findExecutable("gnome-keyring-daemon");
  if (busRunner.isEmpty() || keyring.isEmpty()) {
    GTEST_SKIP() << "needs dbus-run-session and gnome-keyring-daemon (packages dbus-daemon, gnome-keyring)";
  }
  const QString home = QDir::tempPath() + "/lq-keyring-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
  QDir().mkpath(home + "/run");
  QFile::setPermissions(home + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LQ_KEYRING_SESSION", "1");
  env.insert("HOME", home);
  env.insert("XDG_DATA_HOME", home + "/data");
  env.insert("XDG_RUNTIME_DIR", home + "/run");
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  // The keyring daemon runs in the foreground as a job of the shell, so the
  // shell ends exactly that process afterwards.
  const QString script =
      "printf lq-test | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 & "
      "daemon=$!; sleep 1; \"$0\" --gtest_filter='SecretStore.ChildHalfKeyringRoundTrip'; status=$?; "
      "kill $daemon; wait $daemon; exit $status";
  child.start(busRunner, {"--", "sh", "-c", script, QCoreApplication::applicationFilePath()});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString output = QString::fromUtf8(child.readAll());
  QDir(home).removeRecursively();
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// Run only by KeyringKeepsThePasswordBetweenRuns, inside its session (ctest
// does not list a child half).
TEST(SecretStore, ChildHalfKeyringRoundTrip) {
  if (!qEnvironmentVariableIsSet("LQ_KEYRING_SESSION")) GTEST_SKIP() << "run by KeyringKeepsThePasswordBetweenRuns";
  AppTestState state;
  ASSERT_TRUE(SecretStore::UsesSecretService());
  const std::string password = "k\xc3\xa9yring pass";
  gRootPass = String::FromBytes(password);
  PreferencesModule1::Global_WritePrefs();
  EXPECT_EQ(ReadBytes(state.PrefsFile()).find(password), std::string::npos);

  // The next run: nothing in memory, the store answers.
  SecretStore::Reset();
  gRootPass = String();
  PreferencesModule1::Global_CheckPrefs();
  EXPECT_EQ(gRootPass.bytes(), password);

  // A password that is no longer known is forgotten by the store too.
  gRootPass = "NoPassWordSupplied";
  PreferencesModule1::Global_WritePrefs();
  SecretStore::Reset();
  gRootPass = String();
  PreferencesModule1::Global_CheckPrefs();
  EXPECT_EQ(gRootPass.bytes(), "NoPassWordSupplied");
}
