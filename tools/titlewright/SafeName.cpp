/*
 * Turns proposed text into a file name in a fixed order: clean the characters, cut to the byte
 * limit, trim again, then join stem and extension. CleanStem does the filtering for stem and
 * extension alike. FileName leaves room for a number, so that Numbered can add one later without
 * shortening the stem in the usual case.
 */
#include "tools/titlewright/SafeName.h"

#include <QList>
#include <QString>

namespace SafeName {

namespace {

// Room kept for " (9999)".
constexpr size_t kNumberRoom = 7;

bool unwanted(char32_t c) {
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) ||  // control characters
         c == 0x200E || c == 0x200F ||                         // direction marks
         (c >= 0x202A && c <= 0x202E) ||                       // embeddings and overrides
         (c >= 0x2066 && c <= 0x2069) ||                       // isolates
         c == 0x2028 || c == 0x2029 ||                         // line and paragraph separators
         c == 0xFEFF;                                          // byte-order mark
}

// The longest start of a UTF-8 text of at most `limit` bytes that ends on a
// character boundary.
std::string cutUtf8(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  // text[end] is the first byte dropped; while it is a continuation byte the cut would split a
  // character. "aé" (3 bytes) with limit 2 steps back to 1 and gives "a".
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string trimBlanksAndDots(std::string text) {
  const auto edge = [](char c) { return c == ' ' || c == '.'; };
  size_t from = 0;
  while (from < text.size() && edge(text[from])) ++from;
  size_t to = text.size();
  while (to > from && edge(text[to - 1])) --to;
  return text.substr(from, to - from);
}

}  // namespace

std::string CleanStem(std::string_view proposed) {
  // Invalid UTF-8 becomes U+FFFD on the way through QString.
  const QString text = QString::fromUtf8(proposed.data(), static_cast<qsizetype>(proposed.size()));
  QString clean;
  bool blank = false;
  for (const uint code : text.toUcs4()) {
    char32_t c = code;
    // Done before the filter so that a slash leaves a visible mark: "1/2" becomes "1-2".
    if (c == '/') c = '-';
    if (unwanted(c) || c == ' ' || c == '\t') {
      blank = true;
      continue;
    }
    // A run of blanks and unwanted characters is held back until a kept character follows, so
    // "a\n\t b " gives "a b" with nothing at either end.
    if (blank && !clean.isEmpty()) clean += QLatin1Char(' ');
    blank = false;
    clean += QString::fromUcs4(&c, 1);
  }
  return trimBlanksAndDots(clean.toStdString());
}

std::optional<std::string> FileName(std::string_view proposed, std::string_view extension) {
  const std::string ext = CleanStem(extension);
  const size_t extBytes = ext.empty() ? 0 : ext.size() + 1;
  // At least one stem byte must fit, which also keeps the unsigned subtraction below from
  // wrapping. The longest extension accepted is 246 bytes: 247 with its dot, 7 for the number, 1
  // for the stem.
  if (extBytes + kNumberRoom + 1 > kMaxNameBytes) return std::nullopt;
  // For "jpg" the stem may take 255 - 7 - 4 = 244 bytes. The second trim is needed because the cut
  // can leave a blank or dot at the end.
  const std::string stem = trimBlanksAndDots(cutUtf8(CleanStem(proposed), kMaxNameBytes - kNumberRoom - extBytes));
  if (stem.empty()) return std::nullopt;
  return ext.empty() ? stem : stem + "." + ext;
}

std::string Numbered(const std::string& name, int n) {
  const std::string ext = ExtensionOf(name);
  const std::string stem = ext.empty() ? name : name.substr(0, name.size() - ext.size() - 1);
  const std::string suffix = " (" + std::to_string(n) + ")";
  const size_t extBytes = ext.empty() ? 0 : ext.size() + 1;
  // Numbers up to 9999 fit the room FileName keeps; longer suffixes, or names from elsewhere, lose
  // bytes from the stem and never from the extension.
  const std::string cut = cutUtf8(stem, kMaxNameBytes - suffix.size() - extBytes);
  return cut + suffix + (ext.empty() ? "" : "." + ext);
}

std::string ExtensionOf(std::string_view name) {
  const size_t dot = name.rfind('.');
  // "a.tar.gz" gives "gz", while ".profile" and "a." give "".
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
  return std::string(name.substr(dot + 1));
}

}  // namespace SafeName
