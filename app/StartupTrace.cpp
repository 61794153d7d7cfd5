/*
 * Collects step names in memory and, when LQ_STARTUP_TRACE is set, appends each to that file as
 * well.
 */
#include "app/StartupTrace.h"

#include <QFile>
#include <QtGlobal>

namespace StartupTrace {

namespace {
std::vector<String>& Log() {
  static std::vector<String> steps;
  return steps;
}
}  // namespace

void Record(const String& step) {
  Log().push_back(step);
  const QString path = qEnvironmentVariable("LQ_STARTUP_TRACE");
  if (path.isEmpty()) return;
  QFile file(path);
  // Opened and closed for each step; if opening fails, the step stays in memory only.
  if (file.open(QIODevice::Append)) {
    file.write(step.toQByteArray());
    file.write("\n");
  }
}

std::vector<String> Steps() { return Log(); }

void Clear() { Log().clear(); }

}  // namespace StartupTrace
