// Peekwell: shows the file the application hands over in "path.txt".
#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <memory>

#include "tools/peekwell/PreviewContent.h"
#include "tools/peekwell/PreviewWindow.h"
#include "tools/siblings/SiblingRun.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("Peekwell"));
  std::unique_ptr<PreviewWindow> window;

  SiblingRole role;
  role.name = QStringLiteral("Peekwell");
  role.wants = [](const QString& path) { return QFileInfo(path).isFile(); };
  // The preview keeps a place of its own: centred on the screen, sized to the file.
  role.take = [&](const QString& path, const std::optional<QRect>&) {
    if (!window) window = std::make_unique<PreviewWindow>();
    const PreviewContent content = LoadPreview(path);
    window->Show(content, path);
    std::fprintf(stderr, "Peekwell: showing %s as %s\n", path.toLocal8Bit().constData(), KindName(content.kind));
  };
  role.raise = [&] {
    window->raise();
    window->activateWindow();
  };
  role.showsWindow = [&] { return window && window->isVisible(); };
  return RunSibling(app, role);
}
