#include "platform/gui/Fonts.h"

#include <algorithm>

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

QFont FontFor(const String& name, double size, bool sizeInPixels, bool bold, bool italic, bool underline) {
  QFont font = QGuiApplication::font();
  const double standard = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
  double standardSize = standard;
  if (name.empty() || name == "System") {
  } else if (name == "SmallSystem") {
    standardSize = std::max(7.0, standard - 1.0);
  } else {
    QFont named(name.toQString());
    if (!QFontInfo(named).exactMatch() && (name == "monaco" || name == "courier")) {
      named = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    }
    font = named;
  }
  if (size > 0) {
    if (sizeInPixels) {
      font.setPixelSize(static_cast<int>(size + 0.5));
    } else {
      font.setPointSizeF(size);
    }
  } else {
    font.setPointSizeF(standardSize);
  }
  font.setBold(bold);
  font.setItalic(italic);
  font.setUnderline(underline);
  return font;
}
