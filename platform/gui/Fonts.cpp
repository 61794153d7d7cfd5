#include "platform/gui/Fonts.h"

#include <algorithm>

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

namespace {

// Fontconfig answers any family name with some font, and the platform's
// "fixed" font may itself resolve to a proportional one; only what the
// resolved font reports counts.
bool IsFixedPitch(const QFont& font) { return QFontInfo(font).fixedPitch(); }

// The first fixed-pitch font among the platform's fixed font and the usual
// monospace families, else any fixed-pitch family installed. Fonts do not
// come and go during a run, so it is looked for once.
QFont FallbackFixedPitchFont() {
  const QFont platformFixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (IsFixedPitch(platformFixed)) return platformFixed;
  for (const char* family :
       {"DejaVu Sans Mono", "Liberation Mono", "Noto Mono", "Noto Sans Mono", "Nimbus Mono PS", "Courier New"}) {
    QFont candidate(QString::fromLatin1(family));
    if (IsFixedPitch(candidate)) return candidate;
  }
  for (const QString& family : QFontDatabase::families()) {
    if (QFontDatabase::isFixedPitch(family)) return QFont(family);
  }
  return platformFixed;
}

QFont FixedPitchFont(const QFont& named) {
  if (IsFixedPitch(named)) return named;
  static const QFont fallback = FallbackFixedPitchFont();
  return fallback;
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
    font = QFont(name.toQString());
    if (name == "monaco" || name == "courier") font = FixedPitchFont(font);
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
