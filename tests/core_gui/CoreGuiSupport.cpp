/*
 * Gives GUI tests their folders and, where a test needs untouched process state, runs that test
 * again alone in a child process. A marker in the child's environment tells the two runs apart:
 * without it InFreshProcess starts the child and checks its outcome, with it the test body goes
 * on.
 */
#include "CoreGuiSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <memory>
#include <vector>

#include "tests/support/TempFolder.h"

namespace {
// Set in the child run of InFreshProcess.
constexpr const char* kChildRun = "LQ_FRESH_PROCESS_CHILD";
}  // namespace

QString BuildResourcesDir() { return qEnvironmentVariable("LQ_RESOURCES_DIR"); }

QString FreshFolder() {
  // Static, so each folder outlives the test that asked for it.
  static std::vector<std::unique_ptr<testsupport::TempFolder>> folders;
  folders.push_back(std::make_unique<testsupport::TempFolder>());
  return QString::fromStdString(folders.back()->folder());
}

bool InFreshProcess(const QStringList& environment) {
  if (qEnvironmentVariableIsSet(kChildRun)) return true;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const QString filter =
      QString::fromUtf8(info->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(info->name());
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kChildRun), QStringLiteral("1"));
  for (const QString& pair : environment) {
    // A pair splits at its first equals sign, so A=b=c sets A to b=c.
    const qsizetype eq = pair.indexOf(QLatin1Char('='));
    env.insert(pair.left(eq), pair.mid(eq + 1));
  }
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
  const bool finished = child.waitForFinished(120000);
  const QByteArray output = child.readAll();
  EXPECT_TRUE(finished) << "the child run did not finish";
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  // A filter that matches no test also exits with 0, so the passed count is checked too.
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
  return false;
}

QString ScratchResourcesFolder() {
  if (qEnvironmentVariableIsSet(kChildRun)) return qEnvironmentVariable("LQ_RESOURCES_DIR");
  return FreshFolder();
}
