/*
 * Creates a user, sets its password and writes its sudoers file, all in the constructor, which
 * stops at the first step that fails. Missing prerequisites set skip_ before anything on the
 * machine is changed; later failures set error_. created_ and sudoers_ record how far it got, and
 * the destructor undoes the work from them.
 */
#include "tests/support/ThrowawayAccount.h"

#include <pwd.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

namespace testsupport {

bool RunSystemTool(const QString& program, const QStringList& arguments, const QByteArray& input) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  if (!process.waitForStarted(5000)) return false;
  process.write(input);
  // Gives the tool its end of input; chpasswd reads lines until then.
  process.closeWriteChannel();
  process.waitForFinished(20000);
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

ThrowawayAccount::ThrowawayAccount(const QString& stem, const QString& password) {
  if (geteuid() != 0) {
    skip_ = "needs root to create a throwaway user and a sudoers entry";
    return;
  }
  if (!QFile::exists("/usr/bin/sudo")) {
    skip_ = "sudo is not installed (scripts/packages.txt lists it)";
    return;
  }
  for (const char* tool :
       {"/usr/sbin/useradd", "/usr/sbin/userdel", "/usr/sbin/chpasswd", "/usr/sbin/runuser", "/usr/sbin/visudo"})
    if (!QFile::exists(tool)) {
      skip_ = std::string(tool) + " is missing";
      return;
    }
  // bounded leaves out its upper limit, so the suffix runs from 100000 to 999998 and has six
  // digits.
  name_ = stem + QString::number(QRandomGenerator::global()->bounded(100000, 999999));
  if (!RunSystemTool("/usr/sbin/useradd", {"-m", "-s", "/bin/bash", name_})) {
    error_ = "useradd " + name_.toStdString() + " failed";
    return;
  }
  // Set before the later steps, so the account is still deleted when one of them fails.
  created_ = true;
  if (const passwd* entry = ::getpwnam(name_.toUtf8().constData())) {
    uid_ = entry->pw_uid;
    gid_ = entry->pw_gid;
  }
  if (!RunSystemTool("/usr/sbin/chpasswd", {}, (name_ + ":" + password + "\n").toUtf8())) {
    error_ = "chpasswd failed";
    return;
  }
  sudoers_ = "/etc/sudoers.d/" + name_;
  QFile entry(sudoers_);
  if (!entry.open(QIODevice::WriteOnly)) {
    error_ = "cannot write " + sudoers_.toStdString();
    return;
  }
  entry.write((name_ + " ALL=(ALL:ALL) ALL\n").toUtf8());
  entry.close();
  // Mode 0440, customary for sudoers files.
  entry.setPermissions(QFile::ReadOwner | QFile::ReadGroup);
  if (!RunSystemTool("/usr/sbin/visudo", {"-cf", sudoers_})) error_ = "visudo refused " + sudoers_.toStdString();
}

ThrowawayAccount::~ThrowawayAccount() {
  // The entry goes before the user it names, and also when visudo refused it.
  if (!sudoers_.isEmpty()) QFile::remove(sudoers_);
  if (created_) RunSystemTool("/usr/sbin/userdel", {"-r", "-f", name_});
}

}  // namespace testsupport
