#include "tests/support/EventLoopWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <memory>

namespace {

// What a reader of a failed run needs to see where the wait stood.
void TellWhyTheWaitGaveUp(const std::source_location& where, qint64 waitedMs) {
  std::fprintf(stderr, "%s:%u: the wait gave up after %lld ms\n", where.file_name(), where.line(),
               static_cast<long long>(waitedMs));
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (!window->isVisible()) continue;
    std::fprintf(stderr, "  open window: \"%s\"%s%s\n", qPrintable(window->title()),
                 window->modality() != Qt::NonModal ? " (modal)" : "",
                 window == QGuiApplication::focusWindow() ? " (active)" : "");
  }
}

}  // namespace

bool WaitFor(const std::function<bool()>& pred, int limitMs, std::source_location where) {
  if (pred()) return true;
  QElapsedTimer clock;
  clock.start();
  // A real event loop, looked at every millisecond: the cooperative threads
  // and deferred deletions run as they do in the application, and the moment
  // pred holds is seen at once.
  QEventLoop loop;
  const int ourLevel = QThread::currentThread()->loopLevel() + 1;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (pred()) loop.quit();
  });
  check.start(1);
  QTimer limit;
  limit.setSingleShot(true);
  bool timeIsUp = false;
  QObject::connect(&limit, &QTimer::timeout, [&] {
    // Fired inside a nested loop: quitting now would end this wait the
    // moment that loop returns, before its event had a chance to come.
    if (QThread::currentThread()->loopLevel() > ourLevel) {
      limit.start(50);
      return;
    }
    timeIsUp = true;
    loop.quit();
  });
  limit.start(limitMs);
  loop.exec();
  // An exit meant for the application (a quit still queued when its last
  // window closed) ends every loop of the thread, this one too, and Qt ends
  // any loop started after it at once: the wait goes on turning the events
  // by hand until it has its answer or its time is up.
  while (!timeIsUp && !pred()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  if (pred()) return true;
  TellWhyTheWaitGaveUp(where, clock.elapsed());
  return false;
}

void WhenReady(QObject& owner, std::function<bool()> ready, std::function<void()> then, std::function<void()> giveUp,
               int limitMs, std::source_location where) {
  auto* poll = new QTimer(&owner);
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QObject::connect(
      poll, &QTimer::timeout, poll,
      [poll, clock, limitMs, where, ready = std::move(ready), then = std::move(then), giveUp = std::move(giveUp)] {
        const bool now = ready();
        if (!now && clock->elapsed() < limitMs) return;
        poll->stop();
        poll->deleteLater();
        if (!now) TellWhyTheWaitGaveUp(where, clock->elapsed());
        // A copy: the step may close the owner, and this timer with it.
        const std::function<void()> step = now ? then : giveUp;
        step();
      });
  poll->start(1);
}

PaintCounter::PaintCounter(QObject& window) : QObject(&window) { window.installEventFilter(this); }

bool PaintCounter::eventFilter(QObject*, QEvent* event) {
  if (event->type() == QEvent::Paint) ++count_;
  return false;
}

void Spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

QString ArtifactsDir() {
  QString dir = qEnvironmentVariable("LQ_ARTIFACTS_DIR");
  if (dir.isEmpty()) dir = QDir::tempPath() + QStringLiteral("/lq-artifacts");
  QDir().mkpath(dir);
  return dir;
}

bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }
