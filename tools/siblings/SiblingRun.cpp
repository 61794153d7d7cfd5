#include "tools/siblings/SiblingRun.h"

#include <QTimer>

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
  if (instance.HandToRunningInstance(owner)) return 0;

  // Ends with the last application that launched or activated it.
  OwnerWatch owners;
  owners.Add(owner);
  QObject::connect(&owners, &OwnerWatch::AllEnded, &app, [&] { app.quit(); });

  QTimer idle;
  idle.setSingleShot(true);
  idle.setInterval(kIdleMs);
  QObject::connect(&idle, &QTimer::timeout, &app, [&] {
    if (!role.showsWindow()) app.quit();
  });

  const auto takeHandOff = [&] {
    if (auto path = HandOffFile::Take(role.wants)) {
      idle.stop();
      role.take(*path);
      return;
    }
    if (role.showsWindow())
      role.raise();
    else
      idle.start();
  };
  QObject::connect(&instance, &SingleInstance::Activated, &app, [&](const QByteArray& activatedFor) {
    owners.Add(activatedFor);
    takeHandOff();
  });
  QTimer::singleShot(0, &app, takeHandOff);
  return app.exec();
}
