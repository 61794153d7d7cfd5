#include "platform/gui/VolumeIcons.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>

namespace {

QImage iconImage(const FolderItem& item, int size) {
  if (item.IsNull() || !item.Exists() || size <= 0) return QImage();
  QIcon icon;
  // The widgets' provider falls back on the style's standard icons and needs
  // a widget application; a plain GUI application gets the theme's icons
  // only; without either nothing can be drawn.
  QFileInfo info(QString::fromLocal8Bit(item.POSIXPath().data()));
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    icon = QFileIconProvider().icon(info);
  } else if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    icon = QAbstractFileIconProvider().icon(info);
  }
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  if (!icon.isNull()) {
    QPainter painter(&image);
    icon.paint(&painter, QRect(0, 0, size, size));
  }
  return image;
}

}  // namespace

QImage IconImageMBS(const FolderItem& item, int size) { return iconImage(item, size); }

QImage IconMaskMBS(const FolderItem& item, int size) {
  QImage icon = iconImage(item, size);
  if (icon.isNull()) return icon;
  QImage mask(icon.size(), QImage::Format_Grayscale8);
  for (int y = 0; y < icon.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(icon.constScanLine(y));
    uchar* out = mask.scanLine(y);
    for (int x = 0; x < icon.width(); ++x) out[x] = static_cast<uchar>(255 - qAlpha(in[x]));
  }
  return mask;
}
