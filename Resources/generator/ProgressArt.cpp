// The progress pane's animation, 400 x 200: 29 frames that follow the task's
// progress (a platter being read, its ring filling, found files appearing)
// and 18 shade masks that a dark fill is laid through, one a second, so a
// soft band of shadow keeps sweeping over the picture even while progress
// stands still. Mask grey: black lays the shade fully, white leaves the frame.

#include <cmath>

#include "Resources/generator/Artwork.h"
#include "Resources/generator/Canvas.h"

namespace art {
namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 200;
constexpr int kFrames = 29;
constexpr int kMasks = 18;
constexpr int kCards = 6;

QPainterPath circle(QPointF c, double r) {
  QPainterPath path;
  path.addEllipse(c, r, r);
  return path;
}

void card(QPainter& p, QRectF box, const QColor& colour) {
  fill(p, roundedRect(box.x(), box.y(), box.width(), box.height(), 6), colour);
  for (int i = 0; i < 3; ++i) {
    const double y = box.top() + 14 + i * 8;
    strokeLine(p, QPointF(box.left() + 8, y), QPointF(box.right() - (i == 2 ? 16 : 8), y), 3,
               QColor(255, 255, 255, 210));
  }
}

QImage frame(int index) {
  const double progress = index / double(kFrames - 1);
  QImage c(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  c.fill(ink::Paper);
  QPainter p(&c);
  p.setRenderHint(QPainter::Antialiasing);

  // The platter, with its read arm moving from the rim towards the hub.
  const QPointF centre(110, 100);
  fill(p, circle(centre, 68), ink::SteelLight);
  p.setPen(QPen(ink::SteelPale, 4));
  p.setBrush(Qt::NoBrush);
  for (double r : {54.0, 40.0}) p.drawEllipse(centre, r, r);
  p.setPen(Qt::NoPen);
  fill(p, circle(centre, 14), ink::Slate);
  const QPointF pivot(190, 176);
  const double reach = 60 - 40 * progress;
  const double angle = (200 + 25 * progress) * M_PI / 180.0;
  const QPointF head(centre.x() + reach * std::cos(angle + M_PI / 2.2),
                     centre.y() - reach * std::sin(angle + M_PI / 2.2));
  strokeLine(p, pivot, head, 8, ink::Slate);
  fill(p, circle(pivot, 10), ink::Steel);
  fill(p, circle(head, 5), ink::Amber);

  // The ring around the platter fills clockwise from the top.
  const QRectF ring(centre.x() - 84, centre.y() - 84, 168, 168);
  p.setPen(QPen(ink::SteelLight, 8, Qt::SolidLine, Qt::FlatCap));
  p.drawEllipse(ring);
  if (progress > 0) {
    p.setPen(QPen(ink::Blue, 8, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(ring, 90 * 16, -static_cast<int>(std::lround(progress * 360 * 16)));
  }
  p.setPen(Qt::NoPen);

  // Chevrons carry the found files over to the right.
  for (int i = 0; i < 3; ++i) {
    const double x = 214 + i * 12;
    const bool lit = (index + 2 - i) % 3 == 0 && index < kFrames - 1;
    p.setPen(QPen(lit ? ink::Blue : ink::SteelMid, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(x, 88), QPointF(x + 8, 100), QPointF(x, 112)}));
  }
  p.setPen(Qt::NoPen);

  // Found files: a placeholder outline until the progress reaches each one.
  const QColor colours[kCards] = {ink::Blue, ink::Teal, ink::Purple, ink::Amber, ink::Red, ink::Green};
  for (int i = 0; i < kCards; ++i) {
    const QRectF box(258 + (i % 3) * 46, 46 + (i / 3) * 58, 38, 48);
    if (progress >= (i + 1) / double(kCards + 1)) {
      card(p, box, colours[i]);
    } else {
      QPen dashed(ink::SteelMid, 2, Qt::DashLine);
      p.setPen(dashed);
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 6, 6);
      p.setPen(Qt::NoPen);
    }
  }
  // A tick once everything is done.
  if (index == kFrames - 1) {
    fill(p, circle(QPointF(110, 100), 26), ink::Green);
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(98, 101), QPointF(107, 110), QPointF(123, 92)}));
  }
  p.end();
  return c;
}

QImage shade(int index) {
  QImage mask(kWidth, kHeight, QImage::Format_Grayscale8);
  // The band travels along the diagonal from just off the left edge to just
  // off the right one; every second of the cycle shows some of it.
  const double first = -50, last = kWidth + kHeight * 0.5 + 50;
  const double centre = first + (last - first) * index / double(kMasks - 1);
  for (int y = 0; y < kHeight; ++y) {
    uchar* row = mask.scanLine(y);
    for (int x = 0; x < kWidth; ++x) {
      const double d = (x + 0.5 * y - centre) / 46.0;
      row[x] = static_cast<uchar>(std::lround(255 - 70 * std::exp(-d * d)));
    }
  }
  return mask;
}

QString numbered(const char* stem, int n) { return QString("%1%2.tif").arg(stem).arg(n, 2, 10, QChar('0')); }

}  // namespace

Pictures progressAnimation() {
  Pictures out;
  for (int i = 0; i < kFrames; ++i)
    out.push_back({numbered("progressimage", i), frame(i).convertToFormat(QImage::Format_RGB32)});
  for (int i = 0; i < kMasks; ++i) out.push_back({numbered("progressmask", i), shade(i)});
  return out;
}

}  // namespace art
