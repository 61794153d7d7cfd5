#include "tools/siblings/OwnerWatch.h"

#include <QFile>

namespace {

constexpr int kCheckMs = 1000;
const char* const kOwnerVariable = "LQ_APPLICATION_PID";

// Field 22 of /proc/<pid>/stat (after the command name in parentheses):
// when the process started; empty when it is gone or only a zombie.
QByteArray startTime(long pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return {};
  const QByteArray line = stat.readAll();
  const qsizetype close = line.lastIndexOf(')');
  if (close < 0) return {};
  const QList<QByteArray> fields = line.mid(close + 2).split(' ');
  // fields[0] is the state (field 3); the start time is field 22.
  if (fields.size() < 20 || fields[0] == "Z" || fields[0] == "X") return {};
  return fields[19];
}

}  // namespace

OwnerWatch::OwnerWatch(QObject* parent) : QObject(parent) {
  timer_.setInterval(kCheckMs);
  connect(&timer_, &QTimer::timeout, this, &OwnerWatch::check);
}

QByteArray OwnerWatch::OwnerFromEnvironment() { return qgetenv(kOwnerVariable).trimmed(); }

void OwnerWatch::Add(const QByteArray& text) {
  bool ok = false;
  const long pid = text.trimmed().toLong(&ok);
  if (!ok || pid <= 0) return;
  const QByteArray started = startTime(pid);
  if (started.isEmpty()) return;
  owners_[pid] = started;
  if (!timer_.isActive()) timer_.start();
}

void OwnerWatch::check() {
  for (auto it = owners_.begin(); it != owners_.end();) {
    if (startTime(it->first) == it->second)
      ++it;
    else
      it = owners_.erase(it);
  }
  if (!owners_.empty()) return;
  timer_.stop();
  emit AllEnded();
}
