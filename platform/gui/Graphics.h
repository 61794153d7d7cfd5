#pragma once

#include <QColor>
#include <QFont>

#include "platform/String.h"

class QImage;
class QPainter;
class Picture;

inline QColor RGB(int r, int g, int b) { return QColor(r, g, b); }

// A drawing surface: a canvas while it paints, or a picture (or a picture's
// mask). It carries the drawing state the system sets between calls (colour,
// font, pen) and draws with it. Coordinates are pixels from the top left;
// strings are drawn with their baseline at y.
class Graphics {
 public:
  // A canvas or list cell that paints through painter; width and height are
  // the area the painter covers.
  Graphics(QPainter* painter, int width, int height);
  // A picture's image or mask; every call paints and finishes at once, so the
  // picture can be drawn elsewhere between calls.
  explicit Graphics(QImage* target);

  int Width() const;
  int Height() const;

  QColor ForeColor = QColor(0, 0, 0);
  String TextFont = "System";
  double TextSize = 0;  // 0: the font's standard size
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;

  void FillRect(double x, double y, double width, double height);
  void FillOval(double x, double y, double width, double height);

  void DrawString(const String& text, double x, double y);
  double StringWidth(const String& text) const;
  double TextHeight() const;
  double TextAscent() const;

  // The picture through its mask, at its own size.
  void DrawPicture(const Picture* picture, double x, double y);
  // The source rectangle of the picture (through its mask) scaled into the
  // destination rectangle.
  void DrawPicture(const Picture* picture, double x, double y, double width, double height, double sourceX,
                   double sourceY, double sourceWidth, double sourceHeight);

  QFont CurrentFont() const;

 private:
  template <class Fn>
  void Paint(Fn&& fn);

  QPainter* painter_ = nullptr;
  QImage* target_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};
