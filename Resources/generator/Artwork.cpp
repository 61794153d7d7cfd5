/*
 * Collects the pictures of all families into one list and encodes single entries to disk. The add
 * functions turn one drawing with alpha into one or two entries, and allPictures joins the
 * families' lists in a fixed order. writePicture takes one entry and picks the encoding from its
 * file name.
 */
#include "Resources/generator/Artwork.h"

#include <QDir>
#include <QImageWriter>

#include "Resources/generator/Canvas.h"

namespace art {

void addPicture(Pictures& out, const QString& fileName, const QImage& drawing) {
  out.push_back({fileName, flattenOnWhite(drawing)});
}

void addForSharedMask(Pictures& out, const QString& fileName, const QImage& drawing) {
  out.push_back({fileName, flattenForMask(drawing)});
}

void addMasked(Pictures& out, const QString& pictureFile, const QString& maskFile, const QImage& drawing) {
  out.push_back({pictureFile, flattenForMask(drawing)});
  out.push_back({maskFile, maskFromAlpha(drawing)});
}

Pictures allPictures() {
  Pictures all;
  // The braces hold plain function pointers, so a new family must also take no arguments and
  // return Pictures.
  for (auto family : {driveIcons, buttonPictures, documentIcons, formatManagerPictures, treeConnectors, splashPictures,
                      progressAnimation}) {
    Pictures part = family();
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

bool writePicture(const QString& folder, const Picture& picture, QString* error) {
  const QString path = QDir(folder).filePath(picture.fileName);
  // Takes what follows the last dot, in lower case; a name without a dot comes back whole and ends
  // in the error branch.
  const QString suffix = picture.fileName.section('.', -1).toLower();
  const bool grey = picture.image.format() == QImage::Format_Grayscale8;
  // The pixel format alone tells a mask from a colour picture.
  QImage image = grey ? picture.image : picture.image.convertToFormat(QImage::Format_RGB888);

  QImageWriter writer(path);
  if (suffix == "jpg") {
    writer.setFormat("jpeg");
    // Masks carry edges that must stay crisp; JPEG rings at high contrast.
    writer.setQuality(grey ? 100 : 95);
    writer.setOptimizedWrite(true);
  } else if (suffix == "tif") {
    writer.setFormat("tiff");
    writer.setCompression(1);  // LZW
  } else if (suffix == "pct") {
    // Set by hand because Qt has no format called "pct" to infer from the path.
    writer.setFormat("png");
  } else {
    if (error) *error = "no encoding for " + picture.fileName;
    return false;
  }
  if (!writer.write(image)) {
    if (error) *error = picture.fileName + ": " + writer.errorString();
    return false;
  }
  return true;
}

}  // namespace art
