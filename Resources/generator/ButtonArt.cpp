// The main window's picture buttons, the message dialog's icon, the maker's
// logo and the product icon (splash, About and password dialog), 128 x 128.

#include <cmath>

#include "Resources/generator/Artwork.h"
#include "Resources/generator/Canvas.h"

namespace art {
namespace {

// Equal to the default design grid, so beginOnGrid scales by 1 and one drawing unit is one pixel.
constexpr int kSize = 128;

QPainterPath circle(QPointF c, double r) {
  QPainterPath path;
  path.addEllipse(c, r, r);
  return path;
}

QImage undelete() {
  QImage c = blank(kSize, kSize);
  QPainter p;
  beginOnGrid(p, c);
  fill(p, roundedRect(50, 12, 28, 12, 4), ink::Slate);
  fill(p, roundedRect(24, 20, 80, 12, 5), ink::Slate);
  QPainterPath bin;
  bin.moveTo(30, 38);
  bin.lineTo(98, 38);
  bin.lineTo(90, 116);
  bin.lineTo(38, 116);
  bin.closeSubpath();
  fill(p, bin, ink::Steel);
  for (double x : {48.0, 64.0, 80.0}) strokeLine(p, QPointF(x, 50), QPointF(x, 104), 5, ink::SteelLight);
  // Green badge with an arrow out of the bin: the file comes back.
  fill(p, circle(QPointF(92, 88), 30), Qt::white);
  // The white disc of radius 30 stays visible as a ring 4 units wide around this one, separating
  // the badge from the bin.
  fill(p, circle(QPointF(92, 88), 26), ink::Green);
  strokeLine(p, QPointF(92, 102), QPointF(92, 74), 7, Qt::white);
  strokeLine(p, QPointF(92, 72), QPointF(80, 84), 7, Qt::white);
  strokeLine(p, QPointF(92, 72), QPointF(104, 84), 7, Qt::white);
  p.end();
  return c;
}

// Product icon: a lantern on a dark tile, with water below it.
QImage product() {
  QImage c = blank(kSize, kSize);
  QPainter p;
  beginOnGrid(p, c);
  fill(p, roundedRect(6, 6, 116, 116, 28), ink::Navy);
  // Both glows have an alpha of 46 and add up where they overlap: about 18 percent amber in the
  // outer ring, about 33 percent inside radius 32. The tile must be painted first, since they only
  // tint what lies below.
  fill(p, circle(QPointF(64, 64), 44), QColor(0xF5, 0xA5, 0x24, 46));
  fill(p, circle(QPointF(64, 64), 32), QColor(0xF5, 0xA5, 0x24, 46));
  p.setPen(QPen(ink::SteelLight, 4));
  p.setBrush(Qt::NoBrush);
  // With half the pen width the ring reaches down to 22 + 6 + 2 = 30, exactly the top edge of the
  // cap.
  p.drawEllipse(QPointF(64, 22), 6, 6);
  p.setPen(Qt::NoPen);
  QPainterPath cap;
  cap.moveTo(46, 30);
  cap.lineTo(82, 30);
  cap.lineTo(92, 42);
  cap.lineTo(36, 42);
  cap.closeSubpath();
  fill(p, cap, ink::SteelLight);
  fill(p, roundedRect(42, 42, 44, 46, 6), ink::Amber);
  QPainterPath flame;
  flame.moveTo(64, 50);
  // The curves mirror each other about x = 64 (74 and 54, 76 and 52, 70 and 58), so a change on
  // one side needs its counterpart.
  flame.cubicTo(74, 62, 76, 70, 70, 78);
  flame.cubicTo(66, 82, 62, 82, 58, 78);
  flame.cubicTo(52, 70, 54, 62, 64, 50);
  fill(p, flame, ink::AmberPale);
  strokeLine(p, QPointF(52, 44), QPointF(52, 86), 3, QColor(0xD9, 0x82, 0x0B));
  strokeLine(p, QPointF(76, 44), QPointF(76, 86), 3, QColor(0xD9, 0x82, 0x0B));
  fill(p, roundedRect(36, 88, 56, 8, 3), ink::SteelLight);
  QPen wave(ink::BlueLight, 4, Qt::SolidLine, Qt::RoundCap);
  p.setPen(wave);
  for (double y : {104.0, 112.0}) {
    QPainterPath w;
    w.moveTo(30, y);
    // Four arcs of 17 units run from x = 30 to 98, centred on 64. Even arcs bend up and odd ones
    // down; a quadratic curve gets halfway to its control point, so an offset of 4 gives a swing
    // of 2.
    for (int i = 0; i < 4; ++i) w.quadTo(30 + i * 17 + 8.5, y + (i % 2 ? 4 : -4), 30 + (i + 1) * 17, y);
    p.drawPath(w);
  }
  p.end();
  return c;
}

// Explore: a magnifier over a disk.
QImage explore() {
  QImage c = blank(kSize, kSize);
  QPainter p;
  beginOnGrid(p, c);
  fill(p, roundedRect(6, 62, 88, 52, 12), ink::Blue);
  // The band's corner radius is 7 and the case's is 12, so without the intersection the band would
  // stick out at the top corners.
  fill(p, roundedRect(6, 62, 88, 14, 7).intersected(roundedRect(6, 62, 88, 52, 12)), ink::BlueDark);
  fill(p, roundedRect(18, 98, 24, 5, 2.5), QColor(0x7C, 0xF0, 0xC0));
  // Drawn before the lens: the handle's upper end lies about 30 units from the lens centre, within
  // the rim's radius of 34, and is covered by it.
  strokeLine(p, QPointF(100, 74), QPointF(118, 98), 14, ink::Slate);
  fill(p, circle(QPointF(80, 52), 34), ink::Slate);
  fill(p, circle(QPointF(80, 52), 25), QColor(0xE8, 0xF1, 0xFF));
  p.save();
  p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. This
  // runs from 100 to 170 degrees, a glint on the upper left of the glass.
  p.drawArc(QRectF(62, 34, 36, 36), 100 * 16, 70 * 16);
  p.restore();
  p.end();
  return c;
}

QImage help() {
  QImage c = blank(kSize, kSize);
  QPainter p;
  beginOnGrid(p, c);
  fill(p, circle(QPointF(64, 64), 58), ink::Blue);
  QPainterPath q;
  // Moves to the start of the arc first; arcTo alone would join it to the path's origin with a
  // straight line.
  q.arcMoveTo(QRectF(44, 26, 40, 40), 160);
  // The negative sweep goes clockwise over the top, from 160 to -90 degrees, which is the lowest
  // point of the circle at (64, 66). The line after it can therefore drop straight down as the
  // stem.
  q.arcTo(QRectF(44, 26, 40, 40), 160, -250);
  q.lineTo(64, 78);
  p.setPen(QPen(Qt::white, 13, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(q);
  p.setPen(Qt::NoPen);
  fill(p, circle(QPointF(64, 98), 8), Qt::white);
  p.end();
  return c;
}

// The maker's mark: a hovering bird of prey, wings spread, over a low
// horizon.
QImage makerLogo() {
  QImage c = blank(kSize, kSize);
  QPainter p;
  beginOnGrid(p, c);
  fill(p, circle(QPointF(64, 64), 58), ink::Slate);
  QPainterPath left;  // far wing, swept up and back
  left.moveTo(60, 62);
  left.cubicTo(48, 48, 34, 40, 18, 40);
  left.cubicTo(30, 52, 40, 62, 56, 72);
  left.closeSubpath();
  fill(p, left, ink::Amber);
  QPainterPath right;  // near wing
  // Mirrors the far wing about x = 64: each x is 128 minus its counterpart, as in 110 for 18, and
  // each y is the same.
  right.moveTo(68, 62);
  right.cubicTo(80, 48, 94, 40, 110, 40);
  right.cubicTo(98, 52, 88, 62, 72, 72);
  right.closeSubpath();
  fill(p, right, ink::Amber);
  QPainterPath tail;  // fanned, as when hovering
  tail.moveTo(60, 76);
  tail.lineTo(68, 76);
  tail.lineTo(76, 96);
  tail.quadTo(64, 100, 52, 96);
  tail.closeSubpath();
  fill(p, tail, ink::Amber);
  QPainterPath body;
  body.addEllipse(QPointF(64, 64), 6.5, 16);
  // Painted after the tail, because the body reaches down to y = 80 and so hides the tail's top
  // edge at 76.
  fill(p, body, ink::AmberPale);
  fill(p, circle(QPointF(64, 47), 6), ink::AmberPale);
  QPainterPath beak;
  beak.moveTo(61, 42);
  beak.lineTo(67, 42);
  beak.lineTo(64, 36);
  beak.closeSubpath();
  fill(p, beak, ink::AmberPale);
  p.setPen(QPen(ink::BlueLight, 4, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  // Covers 30 to 150 degrees, the upper part of the ellipse, so the horizon bulges upwards and its
  // ends stay on the slate disc.
  p.drawArc(QRectF(22, 100, 84, 24), 30 * 16, 120 * 16);
  p.end();
  return c;
}

// The message dialog's icon: a speech bubble with an exclamation mark.
QImage messageIcon() {
  QImage c = blank(kSize, kSize);
  QPainter p;
  beginOnGrid(p, c);
  QPainterPath bubble = roundedRect(10, 12, 108, 84, 22);
  QPainterPath tail;
  tail.moveTo(34, 90);
  tail.lineTo(30, 118);
  tail.lineTo(60, 92);
  tail.closeSubpath();
  // The tail starts inside the bubble, whose lower edge is at 96. Uniting the two fills them as
  // one outline, with no antialiased seam between them.
  fill(p, bubble.united(tail), ink::Amber);
  fill(p, roundedRect(57, 26, 14, 42, 7), Qt::white);
  fill(p, circle(QPointF(64, 80), 8), Qt::white);
  p.end();
  return c;
}

}  // namespace

Pictures buttonPictures() {
  Pictures out;
  // A call appends two entries, picture before mask, so the list ends up with twelve.
  addMasked(out, "iconundelete.jpg", "iconundeletemask.jpg", undelete());
  addMasked(out, "buttonicon.jpg", "buttoniconmask.jpg", product());
  addMasked(out, "iconbase_find.jpg", "iconbase_find_mask.jpg", explore());
  addMasked(out, "buttonhelp.jpg", "buttonhelpmask.jpg", help());
  addMasked(out, "iconkvl.jpg", "iconkvlmask.jpg", makerLogo());
  addMasked(out, "iconaction.jpg", "iconactionmask.jpg", messageIcon());
  return out;
}

}  // namespace art
