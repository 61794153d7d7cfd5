/*
 * Draws shapes, text and pictures either through a painter supplied by the caller or straight onto
 * an image. The drawing calls go through Paint, which picks the target, and they read the public
 * colour and font fields afresh, so a change takes effect from the next call. Measuring text uses
 * the same CurrentFont as drawing it.
 */
#include "platform/gui/Graphics.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include "platform/gui/Fonts.h"
#include "platform/gui/Picture.h"

Graphics::Graphics(QPainter* painter, int width, int height) : painter_(painter), width_(width), height_(height) {}

Graphics::Graphics(QImage* target) : target_(target) {}

int Graphics::Width() const { return target_ ? target_->width() : width_; }
int Graphics::Height() const { return target_ ? target_->height() : height_; }

template <class Fn>
void Graphics::Paint(Fn&& fn) {
  // The supplied painter is shared with the caller's own drawing, so the pen, brush, font and
  // hints that fn sets are undone afterwards.
  if (painter_) {
    painter_->save();
    fn(*painter_);
    painter_->restore();
    return;
  }
  // For an image the painter lives for this call alone and finishes when it leaves scope. A null
  // image is skipped, since QPainter cannot start on one.
  if (!target_ || target_->isNull()) return;
  QPainter painter(target_);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::TextAntialiasing);
  fn(painter);
}

QFont Graphics::CurrentFont() const { return FontFor(TextFont, TextSize, false, Bold, Italic, Underline); }

void Graphics::FillRect(double x, double y, double width, double height) {
  Paint([&](QPainter& p) { p.fillRect(QRectF(x, y, width, height), ForeColor); });
}

void Graphics::FillOval(double x, double y, double width, double height) {
  Paint([&](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    // Without a pen the oval fills its rectangle and no outline reaches past it.
    p.setPen(Qt::NoPen);
    p.setBrush(ForeColor);
    p.drawEllipse(QRectF(x, y, width, height));
  });
}

void Graphics::DrawString(const String& text, double x, double y) {
  Paint([&](QPainter& p) {
    p.setFont(CurrentFont());
    p.setPen(ForeColor);
    p.drawText(QPointF(x, y), text.toQString());
  });
}

double Graphics::StringWidth(const String& text) const {
  return QFontMetricsF(CurrentFont()).horizontalAdvance(text.toQString());
}

double Graphics::TextHeight() const { return QFontMetricsF(CurrentFont()).height(); }

double Graphics::TextAscent() const { return QFontMetricsF(CurrentFont()).ascent(); }

void Graphics::DrawPicture(const Picture* picture, double x, double y) {
  if (!picture) return;
  DrawPicture(picture, x, y, picture->Width(), picture->Height(), 0, 0, picture->Width(), picture->Height());
}

void Graphics::DrawPicture(const Picture* picture, double x, double y, double width, double height, double sourceX,
                           double sourceY, double sourceWidth, double sourceHeight) {
  if (!picture || width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return;
  // Fetched before Paint opens a painter on the target.
  const QImage source = picture->Composed();
  Paint([&](QPainter& p) {
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(x, y, width, height), source, QRectF(sourceX, sourceY, sourceWidth, sourceHeight));
  });
}
