/*
 * Sets up the QApplication that the tests share and gives them temporary folders and a way to run
 * in a process of their own. InFreshProcess starts this same program again with only the current
 * test selected; an environment variable marks the child, which then runs the test body while the
 * parent only checks the outcome.
 */
#include "Core2Support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "platform/gui/TestHooks.h"

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The X tests fall back to offscreen when no display is there; their
    // screenshots then say so by skipping.
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("xcb") && qEnvironmentVariableIsEmpty("DISPLAY")) {
      // This must come before the QApplication is built, because Qt picks its platform plugin
      // then.
      qputenv("QT_QPA_PLATFORM", "offscreen");
      qputenv("LQ_NO_DISPLAY", "1");
    }
    // QApplication keeps references to argc and argv, so they must outlive this call.
    static int argc = 1;
    static char name[] = "test_core2";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
    app_->setQuitOnLastWindowClosed(false);
  }
  void TearDown() override { TestHooks::Reset(); }

 private:
  QApplication* app_ = nullptr;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

QString BuildResourcesDir() { return qEnvironmentVariable("LQ_RESOURCES_DIR"); }

QString FreshFolder() {
  static std::vector<std::unique_ptr<QTemporaryDir>> folders;
  // The static list keeps each folder until the program ends; a QTemporaryDir deletes its folder
  // when it is destroyed.
  folders.push_back(std::make_unique<QTemporaryDir>());
  return folders.back()->path();
}

bool InFreshProcess(const QStringList& environment) {
  if (qEnvironmentVariableIsSet("LQ_CORE2_CHILD")) return true;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const QString filter =
      QString::fromUtf8(info->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(info->name());
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LQ_CORE2_CHILD"), QStringLiteral("1"));
  for (const QString& pair : environment) {
    // Only the first "=" splits the pair, so a value may contain more of them.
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
  // The exit code alone is not enough: a skipped test, or a filter that matches nothing, also
  // exits with 0.
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
  return false;
}

QString ScratchResourcesFolder() {
  if (qEnvironmentVariableIsSet("LQ_CORE2_CHILD")) return qEnvironmentVariable("LQ_RESOURCES_DIR");
  return FreshFolder();
}
