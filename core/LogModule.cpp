#include "core/LogModule.h"

#include <QLocale>

#include "core/GlobalState.h"
#include "platform/TextOutputStream.h"

namespace LogModule {

namespace {
ScreenTarget& screenTarget() {
  static ScreenTarget target;
  return target;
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
  if (!Enabled()) return;
  // One moment for both targets.
  const String entry = TimeStamp(QDateTime::currentDateTime()) + " - " + WithoutPassword(message);

  if (gLogToScreen && screenTarget()) screenTarget()(entry);

  if (!logfilestream.IsNull()) {
    // A file that can't be opened loses this entry only; the next one tries again.
    if (std::unique_ptr<TextOutputStream> stream = TextOutputStream::Append(logfilestream)) {
      stream->WriteLine(entry);
      stream->Close();
    }
  }
}

}  // namespace LogModule
