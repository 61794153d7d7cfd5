// The format manager's category icons, in the scanner's category order
// (other kinds, pictures, documents and archives, every kind, sound and video), the tick and cross marks (48 x 48) and
// the cell tiles (100 x 100).

#include "Resources/generator/Artwork.h"
#include "Resources/generator/Canvas.h"

namespace art {
namespace {

// The unnamed namespace keeps this separate from the helper of the same name used for the button
// pictures.
QPainterPath circle(QPointF c, double r) {
  QPainterPath path;
  path.addEllipse(c, r, r);
  return path;
}

// Small white glyphs, drawn into a box of the given size at (x, y).
void glyphPicture(QPainter& p, QRectF box) {
  QPainterPath hills;
  // Points are fractions of the box, so the glyph fits both the small square cells of allKinds and
  // the wide frame of pictures.
  hills.moveTo(box.left() + box.width() * 0.08, box.bottom() - box.height() * 0.12);
  hills.lineTo(box.left() + box.width() * 0.4, box.top() + box.height() * 0.42);
  hills.lineTo(box.left() + box.width() * 0.62, box.top() + box.height() * 0.66);
  hills.lineTo(box.left() + box.width() * 0.74, box.top() + box.height() * 0.54);
  hills.lineTo(box.right() - box.width() * 0.08, box.bottom() - box.height() * 0.12);
  hills.closeSubpath();
  fill(p, hills, Qt::white);
  // The radius comes from the width alone, which keeps the sun round in a box that is not square.
  fill(p, circle(QPointF(box.left() + box.width() * 0.74, box.top() + box.height() * 0.26), box.width() * 0.1),
       ink::AmberPale);
}

void glyphNote(QPainter& p, QRectF box) {
  const double w = box.width();
  const QPointF a(box.left() + w * 0.34, box.top() + box.height() * 0.74);
  const QPointF b(box.left() + w * 0.72, box.top() + box.height() * 0.66);
  QPainterPath heads;
  heads.addEllipse(a, w * 0.12, w * 0.095);
  heads.addEllipse(b, w * 0.12, w * 0.095);
  fill(p, heads, Qt::white);
  const double stem = w * 0.07;
  // The stem's centre line is 0.1 of the width right of the head's centre, inside the head's
  // half-width of 0.12, so the two join without a gap.
  strokeLine(p, QPointF(a.x() + w * 0.1, a.y()), QPointF(a.x() + w * 0.1, box.top() + box.height() * 0.26), stem,
             Qt::white);
  strokeLine(p, QPointF(b.x() + w * 0.1, b.y()), QPointF(b.x() + w * 0.1, box.top() + box.height() * 0.18), stem,
             Qt::white);
  // The beam links the tops of the stems and repeats their heights, 0.26 and 0.18; these have to
  // change together.
  strokeLine(p, QPointF(a.x() + w * 0.1, box.top() + box.height() * 0.26),
             QPointF(b.x() + w * 0.1, box.top() + box.height() * 0.18), w * 0.12, Qt::white);
}

void glyphLines(QPainter& p, QRectF box) {
  for (int i = 0; i < 4; ++i) {
    const double y = box.top() + box.height() * (0.24 + i * 0.17);
    // The last row stops at 0.6 of the width and the others at 0.84, like the short final line of
    // a paragraph.
    const double right = box.right() - box.width() * (i == 3 ? 0.4 : 0.16);
    strokeLine(p, QPointF(box.left() + box.width() * 0.16, y), QPointF(right, y), box.width() * 0.08, Qt::white);
  }
}

void glyphPlay(QPainter& p, QRectF box) {
  QPainterPath tri;
  // The triangle's extent, 0.34 to 0.78, leans right on purpose of balance: its centre of mass is
  // then at about 0.49 of the width.
  tri.moveTo(box.left() + box.width() * 0.34, box.top() + box.height() * 0.22);
  tri.lineTo(box.left() + box.width() * 0.78, box.center().y());
  tri.lineTo(box.left() + box.width() * 0.34, box.bottom() - box.height() * 0.22);
  tri.closeSubpath();
  fill(p, tri, Qt::white);
}

QImage allKinds() {
  QImage c = blank(128, 128);
  QPainter p;
  beginOnGrid(p, c);
  // Runs parallel to the glyph table below, index by index. The pairs match the single icons:
  // pictures are blue, notes purple, text teal and film red.
  const QColor colours[] = {ink::Blue, ink::Purple, ink::Teal, ink::Red};
  void (*glyphs[])(QPainter&, QRectF) = {glyphPicture, glyphNote, glyphLines, glyphPlay};
  for (int i = 0; i < 4; ++i) {
    // The remainder gives the column and the quotient the row. Index 3 lands at (68, 68) and ends
    // at 120, leaving a margin of 8 around the grid and between the cells.
    const QRectF box(8 + (i % 2) * 60, 8 + (i / 2) * 60, 52, 52);
    fill(p, roundedRect(box.x(), box.y(), box.width(), box.height(), 12), colours[i]);
    glyphs[i](p, box.adjusted(6, 6, -6, -6));
  }
  p.end();
  return c;
}

QImage pictures() {
  QImage c = blank(128, 128);
  QPainter p;
  beginOnGrid(p, c);
  const QPainterPath frame = roundedRect(8, 18, 112, 92, 14);
  fill(p, frame, ink::Blue);
  p.setClipPath(frame);
  // The box has the frame's size but starts 4 units lower, which puts the base of the hills at
  // about y = 103, above the frame's lower edge at 110.
  glyphPicture(p, QRectF(8, 22, 112, 92));
  p.end();
  return c;
}

QImage documents() {
  QImage c = blank(128, 128);
  QPainter p;
  beginOnGrid(p, c);
  QPainterPath sheet;
  sheet.moveTo(20, 6);
  sheet.lineTo(84, 6);
  sheet.lineTo(108, 30);
  sheet.lineTo(108, 122);
  sheet.lineTo(20, 122);
  sheet.closeSubpath();
  fill(p, sheet, ink::Teal);
  QPainterPath fold;
  // The fold shares its slanted edge with the sheet's cut corner, from (84, 6) to (108, 30), so
  // both paths must move together.
  fold.moveTo(84, 6);
  fold.lineTo(84, 30);
  fold.lineTo(108, 30);
  fold.closeSubpath();
  fill(p, fold, QColor(0x8A, 0xE3, 0xD8));
  glyphLines(p, QRectF(22, 34, 84, 84));
  p.end();
  return c;
}

QImage movies() {
  QImage c = blank(128, 128);
  QPainter p;
  beginOnGrid(p, c);
  const QPainterPath film = roundedRect(8, 18, 112, 92, 14);
  fill(p, film, ink::Red);
  for (int i = 0; i < 5; ++i) {
    const double y = 26 + i * 17;
    // The perforations are translucent white over opaque red, so they show as pale pink and leave
    // the mask solid.
    fill(p, roundedRect(14, y, 10, 9, 2), QColor(255, 255, 255, 200));
    fill(p, roundedRect(104, y, 10, 9, 2), QColor(255, 255, 255, 200));
  }
  glyphPlay(p, QRectF(30, 26, 68, 76));
  p.end();
  return c;
}

// Whatever fits no other category: a plain box with an ellipsis.
QImage otherKinds() {
  QImage c = blank(128, 128);
  QPainter p;
  beginOnGrid(p, c);
  fill(p, roundedRect(10, 18, 108, 92, 18), ink::Steel);
  // Dots at 38, 64 and 90 keep the row centred on the canvas.
  for (int i = 0; i < 3; ++i) fill(p, circle(QPointF(38 + i * 26, 64), 9), Qt::white);
  p.end();
  return c;
}

// Sound and video share one category: a film card with a note badge.
QImage soundAndVideo() {
  // Starts from the finished film card, whose painter has already ended, and opens a second
  // painter on top of it.
  QImage c = movies();
  QPainter p;
  beginOnGrid(p, c);
  // The badge reaches 98 + 28 = 126, past the card's right edge at 120 and its lower edge at 110,
  // so it becomes part of the mask's silhouette.
  fill(p, circle(QPointF(98, 98), 28), ink::Purple);
  glyphNote(p, QRectF(74, 74, 48, 48));
  p.end();
  return c;
}

QImage mark(const QColor& colour, bool tick) {
  QImage c = blank(48, 48);
  QPainter p;
  // Passing the canvas size as the grid makes the coordinates below plain pixels.
  beginOnGrid(p, c, 48);
  fill(p, circle(QPointF(24, 24), 22), Qt::white);
  // Leaves a white rim 3 units wide; the rim is opaque and so belongs to the mark when it is drawn
  // through its mask.
  fill(p, circle(QPointF(24, 24), 19), colour);
  p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  if (tick) {
    // A single polyline gets a rounded join at its corner, which two separate lines would only
    // imitate with their caps.
    p.drawPolyline(QPolygonF({QPointF(14, 25), QPointF(21, 32), QPointF(34, 17)}));
  } else {
    p.drawLine(QPointF(16, 16), QPointF(32, 32));
    p.drawLine(QPointF(32, 16), QPointF(16, 32));
  }
  p.end();
  return c;
}

// Cell backgrounds: a quiet card, and the chosen one tinted and outlined.
QImage tile(bool chosen) {
  QImage c(100, 100, QImage::Format_ARGB32_Premultiplied);
  // Tiles have no mask, so the corners outside the card must be filled too.
  c.fill(Qt::white);
  QPainter p;
  beginOnGrid(p, c, 100);
  const QPainterPath card = roundedRect(3, 3, 94, 94, 12);
  fill(p, card, chosen ? QColor(0xE3, 0xEE, 0xFF) : ink::Paper);
  // The stroke is centred on the card's edge. At 3 units wide it reaches 1.5 outwards, and the
  // margin of 3 leaves room for it.
  p.setPen(QPen(chosen ? ink::Blue : ink::SteelLight, chosen ? 3 : 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawPath(card);
  p.end();
  return c;
}

}  // namespace

Pictures formatManagerPictures() {
  Pictures out;
  // The icons' file names do not tell what they show; only the pairing in these calls ties a name
  // to its drawing.
  addMasked(out, "iconhollowmere.jpg", "iconhollowmeremask.jpg", otherKinds());
  addMasked(out, "iconwrenfield.jpg", "iconwrenfieldmask.jpg", pictures());
  addMasked(out, "iconthornvale.jpg", "iconthornvalemask.jpg", documents());
  addMasked(out, "iconquillbrook.jpg", "iconquillbrookmask.jpg", allKinds());
  addMasked(out, "iconfallowmead.jpg", "iconfallowmeadmask.jpg", soundAndVideo());
  addMasked(out, "buttontick.jpg", "buttontickmask.jpg", mark(ink::Green, true));
  addMasked(out, "buttoncross.jpg", "buttoncrossmask.jpg", mark(ink::Red, false));
  addPicture(out, "tiledown.jpg", tile(true));
  addPicture(out, "tile.jpg", tile(false));
  return out;
}

// Tree connectors, 16 x 64, drawn at (12, 0) of a small device row: the line
// runs under the disk icon's centre and branches right to a volume's icon.
Pictures treeConnectors() {
  const QColor line(0x9A, 0xA5, 0xB4);
  auto connector = [&](double top, double bottom, bool branch) {
    QImage c = blank(16, 64);
    QPainter p(&c);
    // Hard pixel edges keep the alpha at either 0 or 255, so the masks are pure black and white.
    // The painter is opened directly because the square design grid would distort a strip of 16 x
    // 64.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRectF(11, top, 2, bottom - top), line);
    // Starts at the vertical line and runs to the strip's right edge, in rows 19 and 20.
    if (branch) p.fillRect(QRectF(11, 19, 5, 2), line);
    p.end();
    return c;
  };
  Pictures out;
  // Starts below the disk icon and runs to the bottom edge, where the next strip's line picks up
  // at 0.
  addMasked(out, "treetop.jpg", "treetopmask.jpg", connector(38, 64, false));
  addMasked(out, "treemid.jpg", "treemidmask.jpg", connector(0, 64, true));
  // Ends at 21, level with the lower edge of the branch (19 + 2), so the line closes in a clean
  // corner.
  addMasked(out, "treebottom.jpg", "treebottommask.jpg", connector(0, 21, true));
  return out;
}

}  // namespace art
