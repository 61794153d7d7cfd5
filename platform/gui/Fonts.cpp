#include "platform/gui/Fonts.h"

#include <algorithm>

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

namespace {

// The desktop's fixed-pitch font, unless fontconfig offers one whose glyphs
// are not all of one width (some "Mono" families carry a few wide ones); then
// the first family of those that truly are.
QFont fixedPitchFont() {
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (QFontInfo(fixed).fixedPitch()) return fixed;
  for (const QString& family : QFontDatabase::families()) {
    if (!QFontDatabase::isFixedPitch(family)) continue;
    QFont candidate(family);
    if (QFontInfo(candidate).fixedPitch()) return candidate;
  }
  return fixed;
}

}  // namespace

QFont FontFor(const String& name, double size, bool sizeInPixels, bool bold, bool italic, bool underline) {
  QFont font = QGuiApplication::font();
  const double standard = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
  double standardSize = standard;
  if (name.empty() || name == "System") {
  } else if (name == "SmallSystem") {
    standardSize = std::max(7.0, standard - 1.0);
  } else {
    QFont named(name.toQString());
    if (!QFontInfo(named).exactMatch() && (name == "monaco" || name == "courier")) named = fixedPitchFont();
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
