#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <functional>
#include <utility>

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
