// The privileged shell with the system's real sudo, run as a throwaway user
// who may use it with a password: the marked prompt is answered, a command
// runs as root, and stopping the shell ends a root tool that ignores the
// hang-up and the interrupt.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "ShellTestSupport.h"
#include "tests/support/ThrowawayAccount.h"

namespace {

constexpr const char* kPassword = "Lq-real-9s7Yx";

class RealSudoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    account_ = std::make_unique<testsupport::ThrowawayAccount>("lqsh", kPassword);
    if (!account_->skipReason().empty()) GTEST_SKIP() << account_->skipReason();
    ASSERT_TRUE(account_->ready()) << account_->error();
    user_ = account_->name();
    // The probe where the user can run it.
    ASSERT_TRUE(folder_.isValid());
    QFile::setPermissions(folder_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                              QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    probe_ = folder_.filePath("shell_probe");
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/shell_probe", probe_));
    QFile::setPermissions(probe_, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther |
                                      QFile::ReadGroup | QFile::ExeGroup);
  }

  // Runs the probe as the user; its output.
  QString Probe(const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env;
    env.insert("PATH", "/usr/local/bin:/usr/bin:/bin");
    env.insert("HOME", "/home/" + user_);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LANG", "C.UTF-8");
    process.setProcessEnvironment(env);
    process.setWorkingDirectory("/");
    process.start("/usr/sbin/runuser", QStringList{"-u", user_, "--", probe_} + arguments);
    EXPECT_TRUE(process.waitForStarted(5000));
    process.write(QByteArray(kPassword) + "\n");
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    return QString::fromUtf8(process.readAll());
  }

  void ExpectPasswordNowhere(const QString& output) {
    EXPECT_FALSE(output.contains(kPassword));
    QDirIterator files("/home/" + user_, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      QFile file(files.next());
      if (file.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(file.readAll().contains(kPassword)) << file.fileName().toStdString();
      }
    }
  }

  std::unique_ptr<testsupport::ThrowawayAccount> account_;
  QString user_, probe_;
  QTemporaryDir folder_;
};

TEST_F(RealSudoTest, PromptIsAnsweredAndTheCommandRunsAsRoot) {
  const QString output = Probe({"run", "sudo id -u;sudo -k", "id -un"});
  EXPECT_TRUE(output.contains("LINE:0\n")) << output.toStdString();
  EXPECT_TRUE(output.contains("LINE:" + user_ + "\n")) << output.toStdString();
  EXPECT_TRUE(output.contains("LINE:ALLDONE")) << output.toStdString();
  EXPECT_FALSE(output.contains("DOQUIT")) << output.toStdString();
  ExpectPasswordNowhere(output);
}

// What the real sudo prints around a command (the line end after the
// password it read) is never handed on as one of the command's lines.
TEST_F(RealSudoTest, OwnerGetsTheCommandsLinesAndNothingOfSudos) {
  const QString output = Probe({"run", "sudo printf '#,0\\n#,1\\n';sudo -k"});
  QStringList lines;
  for (const QString& line : output.split('\n'))
    if (line.startsWith("LINE:")) lines << line.mid(5);
  EXPECT_EQ(lines.join('|').toStdString(), "AUTHENTIKILL|PROCESSEDAUTHENTICATION|#,0|#,1|ALLDONE")
      << output.toStdString();
  ExpectPasswordNowhere(output);
}

TEST_F(RealSudoTest, StopEndsARootToolThatIgnoresTheHangUp) {
  const QString output =
      Probe({"stop", "sudo bash -c 'trap \"\" HUP INT TERM; echo STARTED; exec sleep 5432';sudo -k"});
  EXPECT_TRUE(output.contains("STOPPED")) << output.toStdString();
  EXPECT_TRUE(WaitFor([] { return !ProcessRunning("sleep 5432"); }));
  ExpectPasswordNowhere(output);
}

}  // namespace
