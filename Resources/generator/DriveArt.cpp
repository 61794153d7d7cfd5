// Disk, removable-media, optical-disc and disk-image icons, 128 x 128.
// The external enclosure's outline is shared: the free-space and unmounted
// pictures use the external disk's mask, so they are drawn inside it.

#include "Resources/generator/Artwork.h"
#include "Resources/generator/Canvas.h"

namespace art {
namespace {

constexpr int kSize = 128;

// Changing this shape alters three pictures and the one mask they share.
QPainterPath externalOutline() { return roundedRect(20, 12, 88, 104, 18); }

// A platter seen from above: rings, hub, and the read arm resting on it.
void drawPlatter(QPainter& p, QPointF centre, double radius, bool withArm) {
  // Sizes and offsets are multiples of the radius, so the same code draws the internal disk's
  // platter of 30 and the disk image's of 14; the hub, for example, comes out at 7.2 and 3.36.
  QPainterPath disc;
  disc.addEllipse(centre, radius, radius);
  fill(p, disc, ink::SteelMid);
  p.save();
  p.setPen(QPen(ink::SteelPale, radius * 0.06));
  p.setBrush(Qt::NoBrush);
  for (double r : {0.78, 0.58}) p.drawEllipse(centre, radius * r, radius * r);
  p.restore();
  QPainterPath hub;
  hub.addEllipse(centre, radius * 0.24, radius * 0.24);
  fill(p, hub, ink::Slate);
  if (withArm) {
    // The pivot lies about 1.5 radii from the centre, clear of the disc. For a centre of (56, 66)
    // and a radius of 30 it is (93.5, 39), and the arm's tip is (66.5, 75).
    const QPointF pivot(centre.x() + radius * 1.25, centre.y() - radius * 0.9);
    strokeLine(p, pivot, QPointF(centre.x() + radius * 0.35, centre.y() + radius * 0.3), radius * 0.2, ink::Slate);
    QPainterPath knob;
    knob.addEllipse(pivot, radius * 0.24, radius * 0.24);
    // Comes after the arm so that it covers the arm's rounded end.
    fill(p, knob, ink::Steel);
  }
}

QImage internalDisk() {
  QImage c = blank(kSize, kSize);
  QPainter p;
  beginOnGrid(p, c);
  fill(p, roundedRect(12, 20, 104, 88, 12), ink::Steel);
  fill(p, roundedRect(18, 26, 92, 76, 8), ink::SteelLight);
  for (QPointF s : {QPointF(24, 32), QPointF(104, 32), QPointF(24, 96), QPointF(104, 96)}) {
    QPainterPath screw;
    screw.addEllipse(s, 3, 3);
    fill(p, screw, ink::Steel);
  }
  // The platter spans x from 26 to 86, which leaves the light starting at 88 just clear of it.
  drawPlatter(p, QPointF(56, 66), 30, true);
  // Activity light on the edge of the case.
  fill(p, roundedRect(88, 92, 16, 5, 2.5), ink::Green);
  p.end();
  return c;
}

QImage externalDisk() {
  QImage c = blank(kSize, kSize);
  QPainter p;
  beginOnGrid(p, c);
  fill(p, externalOutline(), ink::Blue);
  // The intersection matters beyond this picture: paint outside the outline would also widen the
  // mask that the free-space and unmounted pictures are drawn through.
  fill(p, roundedRect(20, 12, 88, 18, 9).intersected(externalOutline()), ink::BlueDark);
  p.setPen(QPen(Qt::white, 6));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(64, 62), 24, 24);
  p.setPen(Qt::NoPen);
  QPainterPath dot;
  dot.addEllipse(QPointF(64, 62), 6, 6);
  fill(p, dot, Qt::white);
  fill(p, roundedRect(46, 100, 36, 5, 2.5), QColor(0x7C, 0xF0, 0xC0));
  p.end();
  return c;
}

// Free space: the external enclosure with an empty, dashed platter.
QImage freeSpaceDisk() {
  QImage c = blank(kSize, kSize);
  QPainter p;
  beginOnGrid(p, c);
  fill(p, externalOutline(), ink::Teal);
  // The stripes run far past the enclosure, so they are clipped to it; the clip is lifted again
  // before the platter is drawn.
  p.setClipPath(externalOutline());
  p.setPen(QPen(QColor(255, 255, 255, 40), 6));
  // Each stripe climbs 128 units over 128, at 45 degrees. The top left corner of the enclosure
  // needs a start near x = -96 and the bottom right one near 96, so the range from -100 to 156
  // covers the whole area.
  for (int x = -100; x < 160; x += 16) p.drawLine(QPointF(x, 128), QPointF(x + 128, 0));
  p.setClipping(false);
  QPen dashed(Qt::white, 6, Qt::CustomDashLine, Qt::RoundCap);
  // Dash lengths count in pen widths: 1.6 times 6 is 9.6 units of dash and of gap. The round caps
  // add 3 at both ends, so about 15.6 units show as dash and 3.6 as gap.
  dashed.setDashPattern({1.6, 1.6});
  p.setPen(dashed);
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(64, 62), 26, 26);
  p.setPen(Qt::NoPen);
  strokeLine(p, QPointF(64, 52), QPointF(64, 72), 6, Qt::white);
  strokeLine(p, QPointF(54, 62), QPointF(74, 62), 6, Qt::white);
  p.end();
  return c;
}

// An unmounted disk: the enclosure greyed, with the eject sign.
QImage unmountedDisk() {
  QImage c = blank(kSize, kSize);
  QPainter p;
  beginOnGrid(p, c);
  fill(p, externalOutline(), QColor(0xA7, 0xB1, 0xBE));
  QPainterPath tri;
  tri.moveTo(64, 36);
  tri.lineTo(90, 68);
  tri.lineTo(38, 68);
  tri.closeSubpath();
  fill(p, tri, Qt::white);
  // Spans x from 38 to 90, the same as the triangle's base, so the two read as one sign.
  fill(p, roundedRect(38, 78, 52, 10, 3), Qt::white);
  p.end();
  return c;
}

QImage removableStick() {
  QImage c = blank(kSize, kSize);
  QPainter p;
  beginOnGrid(p, c);
  fill(p, roundedRect(46, 6, 36, 32, 4), ink::SteelLight);
  fill(p, roundedRect(53, 14, 8, 8, 1.5), ink::Steel);
  fill(p, roundedRect(67, 14, 8, 8, 1.5), ink::Steel);
  // The case starts at y = 34 and the plug ends at 38, so painting the case second hides the
  // plug's rounded lower corners.
  fill(p, roundedRect(36, 34, 56, 88, 12), ink::Amber);
  fill(p, roundedRect(36, 34, 56, 14, 7).intersected(roundedRect(36, 34, 56, 88, 12)), QColor(0xD9, 0x82, 0x0B));
  fill(p, roundedRect(46, 62, 36, 40, 6), QColor(255, 255, 255, 235));
  for (double y : {72.0, 82.0, 92.0}) strokeLine(p, QPointF(53, y), QPointF(75, y), 3, ink::SteelMid);
  QPainterPath loop;
  loop.addEllipse(QPointF(64, 112), 4, 4);
  // Painted on, not cut out: the alpha stays opaque here, and the mask has no hole.
  fill(p, loop, QColor(0xD9, 0x82, 0x0B));
  p.end();
  return c;
}

QImage opticalDisc() {
  QImage c = blank(kSize, kSize);
  QPainter p;
  beginOnGrid(p, c);
  QPainterPath disc;
  // Under the odd-even rule the inner circle cancels the outer one, leaving a transparent hole of
  // radius 9 that turns white in the mask.
  disc.setFillRule(Qt::OddEvenFill);
  disc.addEllipse(QPointF(64, 64), 58, 58);
  disc.addEllipse(QPointF(64, 64), 9, 9);
  fill(p, disc, QColor(0xDD, 0xE3, 0xEA));
  // Flat sheen bands on the recorded surface.
  p.setClipPath(disc);
  const QRectF box(6, 6, 116, 116);
  p.setBrush(QColor(0x14, 0xB8, 0xA6, 110));
  // The wedges run to the centre of the disc, and the clip keeps them from tinting the hole.
  // Angles are sixteenths of a degree, so this one covers 20 to 60 degrees and the next lies
  // opposite, 200 to 240.
  p.drawPie(box, 20 * 16, 40 * 16);
  p.setBrush(QColor(0x8B, 0x5C, 0xF6, 90));
  p.drawPie(box, 200 * 16, 40 * 16);
  p.setBrush(QColor(0x2D, 0x7F, 0xF9, 70));
  p.drawPie(box, 110 * 16, 25 * 16);
  p.setClipping(false);
  QPainterPath hubRing;
  hubRing.setFillRule(Qt::OddEvenFill);
  hubRing.addEllipse(QPointF(64, 64), 20, 20);
  hubRing.addEllipse(QPointF(64, 64), 9, 9);
  // Covers the inner tips of the sheen bands between radius 9 and 20, so it has to follow them.
  fill(p, hubRing, ink::SteelMid);
  p.setPen(QPen(ink::Steel, 2));
  p.setBrush(Qt::NoBrush);
  // Radius 57 plus half the pen width gives 58, the edge of the disc, so the rim does not enlarge
  // the silhouette.
  p.drawEllipse(QPointF(64, 64), 57, 57);
  p.end();
  return c;
}

// A disk image: a sheet carrying a small disk.
QImage diskImage() {
  QImage c = blank(kSize, kSize);
  QPainter p;
  beginOnGrid(p, c);
  QPainterPath sheet;
  sheet.moveTo(24, 8);
  sheet.lineTo(82, 8);
  sheet.lineTo(104, 30);
  sheet.lineTo(104, 120);
  sheet.lineTo(24, 120);
  sheet.closeSubpath();
  fill(p, sheet, ink::SteelPale);
  p.setPen(QPen(ink::SteelMid, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.setBrush(Qt::NoBrush);
  // Half of the 3-unit pen falls outside the sheet, so the outline, and with it the mask, is 1.5
  // units larger than the path.
  p.drawPath(sheet);
  p.setPen(Qt::NoPen);
  QPainterPath fold;
  fold.moveTo(82, 8);
  fold.lineTo(82, 30);
  fold.lineTo(104, 30);
  fold.closeSubpath();
  fill(p, fold, ink::SteelMid);
  fill(p, roundedRect(34, 56, 60, 48, 8), ink::Blue);
  drawPlatter(p, QPointF(58, 80), 14, false);
  fill(p, roundedRect(78, 94, 10, 4, 2), QColor(0x7C, 0xF0, 0xC0));
  strokeLine(p, QPointF(36, 26), QPointF(66, 26), 4, ink::SteelMid);
  strokeLine(p, QPointF(36, 38), QPointF(88, 38), 4, ink::SteelMid);
  p.end();
  return c;
}

}  // namespace

Pictures driveIcons() {
  Pictures out;
  addMasked(out, "InternalImage.jpg", "InternalMask.jpg", internalDisk());
  addMasked(out, "ExternalImage.jpg", "ExternalMask.jpg", externalDisk());
  // These two entries have no mask file of their own. They still need colour running past the
  // outline, because the external disk's mask cuts them at its soft edge.
  addForSharedMask(out, "applefree.jpg", freeSpaceDisk());
  addForSharedMask(out, "UnMountedImage.jpg", unmountedDisk());
  addMasked(out, "RemovableImage.pct", "RemovableMask.pct", removableStick());
  addMasked(out, "cdimage.jpg", "cdmask.jpg", opticalDisc());
  addMasked(out, "iconmountedimage.jpg", "iconmountedimagemask.jpg", diskImage());
  return out;
}

}  // namespace art
