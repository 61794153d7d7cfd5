// Draws every picture of the application and synthesises its completion
// sound into the given Resources folder. Run at build time, offscreen.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

#include "Resources/generator/Artwork.h"
#include "Resources/generator/Gong.h"

int main(int argc, char** argv) {
  // Qt picks its platform plugin while the application object is built, so this has to come first.
  // A value already in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // Checked after the application exists, because Qt removes its own options from argc and argv.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <Resources folder>\n", argv[0]);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }

  // A picture that fails is reported and counted while the others are still written. Status 1 then
  // tells the build, and 2 is kept for wrong usage.
  int failures = 0;
  for (const art::Picture& picture : art::allPictures()) {
    QString error;
    if (!art::writePicture(folder, picture, &error)) {
      std::fprintf(stderr, "%s\n", qPrintable(error));
      ++failures;
    }
  }

  const art::GongShape shape;
  QFile gong(QDir(folder).filePath("EndGong.au"));
  // When the open fails, the sound is not synthesised at all.
  if (!gong.open(QIODevice::WriteOnly) ||
      gong.write(art::sunAudioFile(art::synthesiseGong(shape), shape.sampleRate)) < 0) {
    std::fprintf(stderr, "EndGong.au: %s\n", qPrintable(gong.errorString()));
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}
