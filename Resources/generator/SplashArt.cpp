// The two side pictures of the splash and About window, 95 x 128, shown
// without a mask on the window's white background.

#include "Resources/generator/Artwork.h"
#include "Resources/generator/Canvas.h"

namespace art {
namespace {

QPainterPath circle(QPointF c, double r) {
  QPainterPath path;
  path.addEllipse(c, r, r);
  return path;
}

// The page is drawn around the origin, so moving the origin to its centre first and turning
// afterwards spins it about its own middle. The save and restore pair keeps that shift and turn
// from reaching whatever is drawn next.
void smallFile(QPainter& p, QPointF at, const QColor& colour, double angle) {
  p.save();
  p.translate(at);
  p.rotate(angle);
  fill(p, roundedRect(-10, -13, 20, 26, 3), colour);
  for (int i = 0; i < 3; ++i)
    strokeLine(p, QPointF(-5, -5 + i * 6), QPointF(5, -5 + i * 6), 2, QColor(255, 255, 255, 200));
  p.restore();
}

// Left: a disk whose lost files rise out of it.
QImage diskGivingBack() {
  QImage c(95, 128, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it is filled before anything is painted.
  c.fill(Qt::white);
  QPainter p(&c);
  p.setRenderHint(QPainter::Antialiasing);
  fill(p, roundedRect(4, 4, 87, 120, 14), QColor(0xEA, 0xF2, 0xFF));
  fill(p, roundedRect(14, 76, 67, 38, 8), ink::Blue);
  // The strip's corners (radius 5) are squarer than the body's (radius 8). Intersecting the two
  // paths keeps the strip from sticking out at the top corners.
  fill(p, roundedRect(14, 76, 67, 10, 5).intersected(roundedRect(14, 76, 67, 38, 8)), ink::BlueDark);
  fill(p, roundedRect(22, 104, 18, 4, 2), QColor(0x7C, 0xF0, 0xC0));
  QPen dotted(ink::BlueLight, 2.5, Qt::DotLine, Qt::RoundCap);
  p.setPen(dotted);
  p.drawLine(QPointF(47, 72), QPointF(47, 50));
  p.setPen(Qt::NoPen);
  smallFile(p, QPointF(28, 52), ink::Teal, -14);
  smallFile(p, QPointF(48, 32), ink::Purple, 4);
  smallFile(p, QPointF(70, 52), ink::Red, 16);
  // The painter has to let go of the image before the image is handed out.
  p.end();
  return c;
}

// Right: the lantern's light over a row of recovered files.
QImage lightOnFiles() {
  QImage c(95, 128, QImage::Format_ARGB32_Premultiplied);
  c.fill(Qt::white);
  QPainter p(&c);
  p.setRenderHint(QPainter::Antialiasing);
  fill(p, roundedRect(4, 4, 87, 120, 14), QColor(0xFF, 0xF4, 0xE0));
  // An alpha of 50 out of 255, about a fifth, lets the background through. The glow comes before
  // the lantern so that it lies behind it.
  fill(p, circle(QPointF(47, 44), 30), QColor(0xF5, 0xA5, 0x24, 50));
  fill(p, roundedRect(37, 22, 20, 4, 2), ink::Slate);
  fill(p, roundedRect(35, 26, 24, 32, 5), ink::Amber);
  QPainterPath flame;
  // The outline starts and ends at (47, 31): down the right side, across the base, then up the
  // left.
  flame.moveTo(47, 31);
  flame.cubicTo(53, 38, 54, 44, 50, 50);
  flame.cubicTo(48, 52, 46, 52, 44, 50);
  flame.cubicTo(40, 44, 41, 38, 47, 31);
  fill(p, flame, ink::AmberPale);
  fill(p, roundedRect(33, 58, 28, 5, 2), ink::Slate);
  // The centres are 23 apart and a page is 20 wide, which leaves gaps of 3.
  smallFile(p, QPointF(24, 96), ink::Blue, 0);
  smallFile(p, QPointF(47, 96), ink::Green, 0);
  smallFile(p, QPointF(70, 96), ink::Purple, 0);
  p.end();
  return c;
}

}  // namespace

Pictures splashPictures() {
  Pictures out;
  addPicture(out, "iconmac.jpg", diskGivingBack());
  addPicture(out, "iconuniversal.jpg", lightOnFiles());
  return out;
}

}  // namespace art
