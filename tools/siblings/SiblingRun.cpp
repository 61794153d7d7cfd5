/*
 * Runs a sibling from start to exit: it hands over to a running instance or becomes that instance,
 * then serves launches and activations through one takeHandOff until its owners end or it idles
 * out.
 */
#include "tools/siblings/SiblingRun.h"

#include <QTimer>

#include "platform/SiblingPlace.h"
#include "tools/siblings/HandOffFile.h"
#include "tools/siblings/OwnerWatch.h"
#include "tools/siblings/SingleInstance.h"

namespace {

// How long an instance started without a hand-off waits for one.
constexpr int kIdleMs = 15 * 60 * 1000;

}  // namespace

int RunSibling(QApplication& app, const SiblingRole& role) {
  SingleInstance instance(role.name);
  const QByteArray owner = OwnerWatch::OwnerFromEnvironment();
  const std::optional<QRect> launchedOver = SiblingPlace::FromEnvironment();
  // Comes before any watching or timing, so a second start leaves nothing behind.
  if (instance.HandToRunningInstance(owner, SiblingPlace::Text(launchedOver.value_or(QRect())))) return 0;

  // Ends with the last application that launched or activated it.
  OwnerWatch owners;
  owners.Add(owner);
  QObject::connect(&owners, &OwnerWatch::AllEnded, &app, [&] { app.quit(); });

  QTimer idle;
  idle.setSingleShot(true);
  idle.setInterval(kIdleMs);
  QObject::connect(&idle, &QTimer::timeout, &app, [&] {
    // A window opened without a hand-off since the timer began keeps the instance alive.
    if (!role.showsWindow()) app.quit();
  });

  const auto takeHandOff = [&](const std::optional<QRect>& over) {
    if (auto path = HandOffFile::Take(role.wants)) {
      idle.stop();
      role.take(*path, over);
      return;
    }
    if (role.showsWindow())
      role.raise();
    else
      idle.start();
  };
  QObject::connect(&instance, &SingleInstance::Activated, &app,
                   [&](const QByteArray& activatedFor, const QByteArray& place) {
                     owners.Add(activatedFor);
                     takeHandOff(SiblingPlace::Read(place));
                   });
  // Queued, so the first hand-off is taken inside the event loop. The lambdas hold references to
  // locals here, which live until exec() returns.
  QTimer::singleShot(0, &app, [&] { takeHandOff(launchedOver); });
  return app.exec();
}
