#pragma once
// Drawing helpers shared by every picture of the application's artwork.
// A picture is drawn once, in colour with an alpha channel; its file and its
// mask file are both derived from that one drawing so they always line up.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

namespace art {

// One palette for every picture, so the set looks like one family.
namespace ink {
inline const QColor Slate{0x26, 0x32, 0x41};
inline const QColor Steel{0x8C, 0x99, 0xAA};
inline const QColor SteelMid{0xB8, 0xC3, 0xD0};
inline const QColor SteelLight{0xD5, 0xDC, 0xE5};
inline const QColor SteelPale{0xEE, 0xF2, 0xF6};
inline const QColor Blue{0x2D, 0x7F, 0xF9};
inline const QColor BlueDark{0x1D, 0x5F, 0xC4};
inline const QColor BlueLight{0x8D, 0xBB, 0xFF};
inline const QColor Navy{0x1E, 0x2A, 0x44};
inline const QColor Teal{0x14, 0xB8, 0xA6};
inline const QColor Amber{0xF5, 0xA5, 0x24};
inline const QColor AmberPale{0xFF, 0xE3, 0xA3};
inline const QColor Red{0xE5, 0x48, 0x4D};
inline const QColor Green{0x2F, 0xB4, 0x63};
inline const QColor Purple{0x8B, 0x5C, 0xF6};
inline const QColor Paper{0xF4, 0xF7, 0xFB};
}  // namespace ink

// A transparent ARGB canvas of the given size.
QImage blank(int width, int height);

// A painter with antialiasing whose coordinates run over a 128 x 128 design
// grid whatever the canvas size, so icons can be drawn at any size.
void beginOnGrid(QPainter& p, QImage& canvas, double grid = 128.0);

// The picture as stored: the drawing laid over white, without alpha (JPEG
// has none, and the framework's mask decides what shows).
QImage flattenOnWhite(const QImage& drawing);

// The picture as stored for drawing through a mask: every pixel the mask
// lets through, even partly, carries its full colour, and the colours run on
// past the outline for a few pixels before the white ground. Scaled or
// JPEG-compressed, the edges then keep their colour instead of fading to a
// pale fringe.
QImage flattenForMask(const QImage& drawing, int bleed = 4);

// The mask as stored: black where the drawing is opaque, white where it is
// transparent, greys between.
QImage maskFromAlpha(const QImage& drawing);

// Small shape helpers on the design grid.
QPainterPath roundedRect(double x, double y, double w, double h, double r);
void fill(QPainter& p, const QPainterPath& path, const QColor& colour);
void strokeLine(QPainter& p, QPointF a, QPointF b, double width, const QColor& colour);

}  // namespace art
