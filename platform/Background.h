#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <functional>
#include <optional>
#include <utility>

#include "platform/Thread.h"

// A question to the system that may take long (a probe of a disk that
// stalls) asked on a worker thread: the answer is handed to done on the event
// loop, unless owner is gone by then. work must not touch the application's
// objects; it gets what it needs by value. The application waits for the
// questions still open when it ends.
template <typename Answer>
void AskInBackground(QObject& owner, std::function<Answer()> work, std::function<void(Answer)> done) {
  QPointer<QObject> guard(&owner);
  QThreadPool::globalInstance()->start([guard, work = std::move(work), done = std::move(done)]() mutable {
    Answer answer = work();
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;
    QMetaObject::invokeMethod(
        application,
        [guard = std::move(guard), done = std::move(done), answer = std::move(answer)]() mutable {
          if (guard) done(std::move(answer));
        },
        Qt::QueuedConnection);
  });
}

// The same question asked from a cooperative thread (Thread.h), which waits
// for the answer suspended: the event loop, and so every window and the other
// threads, runs on meanwhile, and the answer comes back to the thread as an
// event. Outside a thread the work runs on the spot. A thread killed while it
// waits unwinds at once and its answer is dropped when it comes.
template <typename Answer>
Answer AwaitInBackground(std::function<Answer()> work) {
  Thread* self = Thread::Current();
  if (!self || !QCoreApplication::instance()) return work();
  QObject waiting;  // gone with the thread's stack when it unwinds
  std::optional<Answer> answer;
  AskInBackground<Answer>(waiting, std::move(work), [&answer, self](Answer given) {
    answer = std::move(given);
    self->Resume();
  });
  // A Resume from elsewhere meanwhile only brings another turn.
  while (!answer) self->Suspend();
  return std::move(*answer);
}
