#pragma once

#include <QObject>
#include <QTimer>
#include <map>

// The applications a sibling works for. Each start of the sibling names the
// application that launched it (LQ_APPLICATION_PID); once every one of them
// has ended, the sibling ends too, so no preview or renamer outlives the
// application. A process id is only taken for the same process while its
// start time matches (ids are reused).
class OwnerWatch : public QObject {
  Q_OBJECT
 public:
  explicit OwnerWatch(QObject* parent = nullptr);

  // The owner named by this process's environment, as text for the
  // activation message ("" when there is none).
  static QByteArray OwnerFromEnvironment();

  // Watches the process named by text (a process id); ignored when it names
  // no running process.
  void Add(const QByteArray& text);

 signals:
  // Every owner has ended (never raised while none was ever added).
  void AllEnded();

 private:
  void check();
  std::map<long, QByteArray> owners_;  // process id → its start time
  QTimer timer_;
};
