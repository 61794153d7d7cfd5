// Stock folder and document icons (used when a volume or file brings no icon
// of its own) and the fade under reflected icons.

#include <algorithm>

#include "Resources/generator/Artwork.h"
#include "Resources/generator/Canvas.h"

namespace art {
namespace {

QImage folder() {
  QImage c = blank(128, 128);
  QPainter p;
  beginOnGrid(p, c);
  fill(p, roundedRect(10, 22, 46, 24, 7), ink::BlueDark);
  fill(p, roundedRect(10, 32, 108, 80, 10), ink::BlueDark);
  fill(p, roundedRect(10, 42, 108, 72, 10), QColor(0x4C, 0x9A, 0xFF));
  strokeLine(p, QPointF(24, 56), QPointF(104, 56), 3, QColor(255, 255, 255, 90));
  p.end();
  return c;
}

QImage document() {
  QImage c = blank(128, 128);
  QPainter p;
  beginOnGrid(p, c);
  QPainterPath sheet;
  sheet.moveTo(24, 8);
  sheet.lineTo(80, 8);
  sheet.lineTo(104, 32);
  sheet.lineTo(104, 120);
  sheet.lineTo(24, 120);
  sheet.closeSubpath();
  fill(p, sheet, Qt::white);
  p.setPen(QPen(ink::SteelMid, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(sheet);
  p.setPen(Qt::NoPen);
  QPainterPath fold;
  fold.moveTo(80, 8);
  fold.lineTo(80, 32);
  fold.lineTo(104, 32);
  fold.closeSubpath();
  fill(p, fold, ink::SteelLight);
  for (int i = 0; i < 6; ++i) {
    const double y = 48 + i * 12;
    strokeLine(p, QPointF(38, y), QPointF(i == 5 ? 70 : 90, y), 4, ink::SteelLight);
  }
  p.end();
  return c;
}

// The reflection shows most near the icon and fades out before its end.
QImage reflectionFade() {
  QImage mask(128, 64, QImage::Format_Grayscale8);
  for (int y = 0; y < mask.height(); ++y) {
    const double t = std::min(1.0, y / (mask.height() * 0.85));
    const int grey = static_cast<int>(145 + (255 - 145) * t + 0.5);
    std::fill_n(mask.scanLine(y), mask.width(), static_cast<uchar>(grey));
  }
  return mask;
}

}  // namespace

Pictures documentIcons() {
  Pictures out;
  addMasked(out, "iconfolder.jpg", "iconfoldermask.jpg", folder());
  addMasked(out, "icondocument.jpg", "icondocumentmask.jpg", document());
  out.push_back({"shadedmask.jpg", reflectionFade()});
  return out;
}

}  // namespace art
