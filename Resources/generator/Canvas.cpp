/*
 * Provides the canvas set-up, shape helpers and final conversions that the picture families share.
 * A drawing starts as a transparent canvas from blank, is painted through a QPainter opened by
 * beginOnGrid, and is then flattened to opaque colour, with maskFromAlpha reading the same alpha
 * for the mask. The painter stays open after beginOnGrid, so the caller has to end it before
 * handing the image on.
 */
#include "Resources/generator/Canvas.h"

#include <vector>

namespace art {

QImage blank(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

void beginOnGrid(QPainter& p, QImage& canvas, double grid) {
  p.begin(&canvas);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  // Width and height scale separately, so a canvas that is not square would stretch the shapes.
  p.scale(canvas.width() / grid, canvas.height() / grid);
  p.setPen(Qt::NoPen);
}

QImage flattenOnWhite(const QImage& drawing) {
  QImage out(drawing.size(), QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter p(&out);
  p.drawImage(0, 0, drawing);
  p.end();
  return out;
}

QImage flattenForMask(const QImage& drawing, int bleed) {
  // Leaving the premultiplied format divides the colour by its alpha again: a half-transparent red
  // held as 128 at alpha 128 becomes 255. Without this, edge pixels would come out too dark.
  const QImage argb = drawing.convertToFormat(QImage::Format_ARGB32);
  const int w = argb.width(), h = argb.height();
  QImage out(w, h, QImage::Format_RGB32);
  std::vector<bool> known(size_t(w) * h, false);
  for (int y = 0; y < h; ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      // Faint edge pixels carry too few bits of colour to trust once the
      // alpha is taken away; they get their colour from solid neighbours.
      const bool solid = qAlpha(src[x]) >= 96;
      known[size_t(y) * w + x] = solid;
      dst[x] = solid ? (src[x] | 0xFF000000u) : qRgb(255, 255, 255);
    }
  }
  // Grow the coloured area one ring at a time, each new pixel the average of
  // its coloured neighbours.
  for (int pass = 0; pass < bleed; ++pass) {
    // New pixels are noted in next while known stays fixed for the whole pass. Marking them in
    // known at once would let a pixel feed its right-hand neighbour, and colour would run along
    // the row in a single pass.
    std::vector<bool> next = known;
    const QImage before = out.copy();
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (known[size_t(y) * w + x]) continue;
        int r = 0, g = 0, b = 0, n = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || !known[size_t(ny) * w + nx]) continue;
            const QRgb c = before.pixel(nx, ny);
            r += qRed(c), g += qGreen(c), b += qBlue(c), ++n;
          }
        }
        // Nothing coloured within reach yet; a later pass may fill the pixel, otherwise it stays
        // white.
        if (n == 0) continue;
        out.setPixel(x, y, qRgb(r / n, g / n, b / n));
        next[size_t(y) * w + x] = true;
      }
    }
    known.swap(next);
  }
  return out;
}

QImage maskFromAlpha(const QImage& drawing) {
  const QImage argb = drawing.convertToFormat(QImage::Format_ARGB32);
  QImage mask(drawing.size(), QImage::Format_Grayscale8);
  for (int y = 0; y < argb.height(); ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    uchar* dst = mask.scanLine(y);
    // Alpha 255 gives 0, alpha 0 gives 255 and alpha 64 gives 191.
    for (int x = 0; x < argb.width(); ++x) dst[x] = static_cast<uchar>(255 - qAlpha(src[x]));
  }
  return mask;
}

QPainterPath roundedRect(double x, double y, double w, double h, double r) {
  QPainterPath path;
  path.addRoundedRect(QRectF(x, y, w, h), r, r);
  return path;
}

void fill(QPainter& p, const QPainterPath& path, const QColor& colour) { p.fillPath(path, colour); }

void strokeLine(QPainter& p, QPointF a, QPointF b, double width, const QColor& colour) {
  // Saving the state keeps the caller's own pen intact for its next shape.
  p.save();
  p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(a, b);
  p.restore();
}

}  // namespace art
