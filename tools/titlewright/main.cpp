// Titlewright: renames the files of the folder the application hands over in
// "path.txt" from what they hold.
#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <vector>

#include "tools/siblings/SiblingRun.h"
#include "tools/siblings/WindowPlace.h"
#include "tools/titlewright/RenameWindow.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("Titlewright"));
  std::vector<RenameWindow*> windows;

  SiblingRole role;
  role.name = QStringLiteral("Titlewright");
  role.wants = [](const QString& path) {
    const QFileInfo info(path);
    // isDir() follows links, so a link to a folder has to be refused separately.
    return info.isDir() && !info.isSymLink();
  };
  role.take = [&](const QString& path, const std::optional<QRect>& over) {
    auto* window = new RenameWindow(path);
    PlaceOver(*window, over);
    // Closing a window deletes it, and the destroyed handler below takes it off the list; raise
    // and showsWindow therefore meet live windows only. That handler merely compares the pointer,
    // since the RenameWindow part is gone by then.
    window->setAttribute(Qt::WA_DeleteOnClose);
    windows.push_back(window);
    QObject::connect(window, &QObject::destroyed, &app, [&windows, window] { std::erase(windows, window); });
    // Both signals are connected before Start, so no report is missed. The handlers copy path
    // because they run long after this call's reference has ended.
    QObject::connect(window, &RenameWindow::Renamed, &app,
                     [path](const QString& folder, const QString& from, const QString& to) {
                       // An empty folder stands for the handed-over folder itself; otherwise it is
                       // a path below it.
                       const QString where = folder.isEmpty() ? path : path + QLatin1Char('/') + folder;
                       std::fprintf(stderr, "Titlewright: renamed %s/%s to %s\n", where.toLocal8Bit().constData(),
                                    from.toLocal8Bit().constData(), to.toLocal8Bit().constData());
                     });
    QObject::connect(window, &RenameWindow::Done, &app, [path](int seen, int renamed, int problems) {
      std::fprintf(stderr, "Titlewright: done with %s: %d of %d renamed, %d problems\n", path.toLocal8Bit().constData(),
                   renamed, seen, problems);
    });
    window->show();
    window->Start();
  };
  role.raise = [&] {
    for (RenameWindow* window : windows) window->raise();
    // The last window in the list is the newest, and it gets the focus.
    if (!windows.empty()) windows.back()->activateWindow();
  };
  role.showsWindow = [&] { return !windows.empty(); };
  // The role's functions refer to windows, which stays alive in main until this returns.
  return RunSibling(app, role);
}
