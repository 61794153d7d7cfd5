#pragma once

#include <QString>
#include <string>
#include <sys/types.h>

namespace testsupport {

// A user account made for one test (needs root): a home folder, a password,
// and a sudoers entry that lets it run anything through sudo once it gives
// that password. Removed with its home and entry when the test is done.
class ThrowawayAccount {
 public:
  ThrowawayAccount(const QString& stem, const QString& password);
  ~ThrowawayAccount();
  ThrowawayAccount(const ThrowawayAccount&) = delete;
  ThrowawayAccount& operator=(const ThrowawayAccount&) = delete;

  // Why this machine cannot have one ("" when it can); error() says what
  // went wrong when it could but did not.
  const std::string& skipReason() const { return skip_; }
  const std::string& error() const { return error_; }
  bool ready() const { return skip_.empty() && error_.empty(); }

  const QString& name() const { return name_; }
  QString home() const { return "/home/" + name_; }
  uid_t uid() const { return uid_; }
  gid_t gid() const { return gid_; }

 private:
  QString name_, sudoers_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  bool created_ = false;
  std::string skip_, error_;
};

// Runs a system tool to its end with input on its standard input; true when
// it exited with 0.
bool RunSystemTool(const QString& program, const QStringList& arguments, const QByteArray& input = {});

}  // namespace testsupport
