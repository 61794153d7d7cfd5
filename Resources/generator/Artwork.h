#pragma once
// The application's pictures, each under the exact file name the application
// loads it by. Every family of pictures comes from its own file.

#include <QImage>
#include <QString>
#include <vector>

namespace art {

struct Picture {
  QString fileName;  // "InternalImage.jpg", "progressmask03.tif", ...
  QImage image;      // colour pictures as RGB, masks as 8-bit grey
};

using Pictures = std::vector<Picture>;

// Adds a drawing as a picture shown on its own, as a picture drawn through
// another picture's mask, or as a picture with its own mask file.
void addPicture(Pictures& out, const QString& fileName, const QImage& drawing);
void addForSharedMask(Pictures& out, const QString& fileName, const QImage& drawing);
void addMasked(Pictures& out, const QString& pictureFile, const QString& maskFile, const QImage& drawing);

Pictures driveIcons();             // disks, removable media, discs, disk images
Pictures buttonPictures();         // main-window buttons, dialog icon, logo, product icon
Pictures documentIcons();          // folder and document fallbacks, reflection fade
Pictures formatManagerPictures();  // category icons, marks, cell tiles
Pictures treeConnectors();
Pictures splashPictures();
Pictures progressAnimation();  // 29 frames and 18 shade masks

Pictures allPictures();

// Writes a picture in the encoding its extension names: ".jpg" as JPEG,
// ".tif" as TIFF, ".pct" as PNG content under that name. False on failure.
bool writePicture(const QString& folder, const Picture& picture, QString* error);

}  // namespace art
