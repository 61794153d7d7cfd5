#include "core/LogModule.h"

#include <QLocale>

#include <memory>

#include "core/GlobalState.h"
#include "platform/TextOutputStream.h"

namespace LogModule {

namespace {
ScreenTarget& screenTarget() {
  static ScreenTarget target;
  return target;
}

// The log file stays open from entry to entry: opening and closing it for
// each one cost more than the entry, and a scan logs every tool line. Each
// entry is still in the file when the call returns, after whatever the file
// held then. A file removed or replaced meanwhile is opened afresh; one that
// cannot be written is let go, and the next entry tries again.
class LogFile {
 public:
  ~LogFile() { Close(); }

  void Append(const FolderItem& file, const String& entry) {
    if (stream_ && !(path_.equalsExactly(file.POSIXPath()) && stream_->IsAt(file))) Close();
    if (!stream_) {
      stream_ = TextOutputStream::Append(file);
      if (!stream_) return;
      path_ = file.POSIXPath();
    } else {
      stream_->ToEnd();
    }
    if (!stream_->WriteLine(entry) || !stream_->Flush()) Close();
  }

  void Close() {
    if (stream_) stream_->Close();
    stream_.reset();
    path_ = String();
  }

 private:
  std::unique_ptr<TextOutputStream> stream_;
  String path_;
};

LogFile& logFile() {
  static LogFile file;
  return file;
}
}  // namespace

void SetScreenTarget(ScreenTarget target) { screenTarget() = std::move(target); }

// Callers keep the administrator password out of their messages; should one
// slip through (a command line echoed back, say), it still never reaches a
// log that other people may read.
String WithoutPassword(const String& message) {
  const String& password = gKestrelmoorGlobals1::gRootPass;
  if (password.empty() || gKestrelmoorGlobals1::IsNoPassword(password)) return message;
  return message.replaceAllExact(password, "********");
}

String TimeStamp(const QDateTime& when) {
  const QLocale locale = QLocale::system();
  return String::FromQString(locale.toString(when.date(), QLocale::LongFormat) + QLatin1Char(' ') +
                             locale.toString(when.time(), QLocale::LongFormat));
}

bool Enabled() { return gKestrelmoorGlobals1::gLogToScreen || !gKestrelmoorGlobals1::logfilestream.IsNull(); }

void Application_Log(const String& message) {
  using namespace gKestrelmoorGlobals1;
  if (logfilestream.IsNull()) logFile().Close();
  if (!Enabled()) return;
  // One moment for both targets.
  const String entry = TimeStamp(QDateTime::currentDateTime()) + " - " + WithoutPassword(message);

  if (gLogToScreen && screenTarget()) screenTarget()(entry);

  // A file that can't be opened loses this entry only; the next one tries again.
  if (!logfilestream.IsNull()) logFile().Append(logfilestream, entry);
}

}  // namespace LogModule
