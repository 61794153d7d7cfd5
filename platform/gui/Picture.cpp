/*
 * Holds an image with an optional grey mask and merges the two on request. Both constructors bring
 * the pixels to one 32-bit format and then bind the Graphics to that image, which relies on image_
 * being declared before graphics_.
 */
#include "platform/gui/Picture.h"

#include <QImageReader>

namespace {
QImage WhiteImage(int width, int height) {
  QImage image(std::max(width, 0), std::max(height, 0), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  return image;
}
}  // namespace

Picture::Picture(int width, int height, int depth)
    : image_(WhiteImage(width, height)), depth_(depth), graphics_(&image_) {}

Picture::Picture(QImage image)
    : image_(image.convertToFormat(QImage::Format_ARGB32_Premultiplied)), depth_(32), graphics_(&image_) {}

PicturePtr Picture::Open(const String& path) {
  if (path.empty()) return nullptr;
  QImageReader reader(path.toQString());
  reader.setDecideFormatFromContent(true);
  QImage image = reader.read();
  if (image.isNull()) return nullptr;
  return std::make_shared<Picture>(std::move(image));
}

Picture* Picture::Mask() { return MaskPtr().get(); }

// Merely asking for the mask creates one, which makes Composed fully transparent until the mask is
// drawn on; HasMask asks without that effect.
PicturePtr Picture::MaskPtr() {
  if (!mask_) mask_ = std::make_shared<Picture>(Width(), Height(), 8);
  return mask_;
}

void Picture::SetMask(PicturePtr mask) { mask_ = std::move(mask); }

QImage Picture::Composed() const {
  if (!mask_) return image_;
  // This format is not premultiplied, so alpha can change while the colour values stay as they
  // are.
  QImage out = image_.convertToFormat(QImage::Format_ARGB32);
  const QImage& mask = mask_->Image();
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    const auto* maskRow = y < mask.height() ? reinterpret_cast<const QRgb*>(mask.constScanLine(y)) : nullptr;
    for (int x = 0; x < out.width(); ++x) {
      // Outside a smaller mask the picture counts as masked out, as a fresh
      // (white) mask would leave it.
      const int grey = (maskRow && x < mask.width()) ? qGray(maskRow[x]) : 255;
      // Alpha 255 under grey 100 gives 255 * 155 / 255 = 155, and alpha 128 under grey 55 gives
      // 100.
      const int alpha = qAlpha(row[x]) * (255 - grey) / 255;
      row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), alpha);
    }
  }
  return out;
}
