#include "core/NumberMask.h"

#include <QLocale>
#include <cmath>
#include <cstdio>
#include <string>

namespace NumberMask {

namespace {

struct Mask {
  std::string prefix, suffix;
  bool group = false;
  int minIntegerDigits = 1;
  int requiredDecimals = 0;  // "0" after the point
  int optionalDecimals = 0;  // "#" after the point
};

bool isPlaceholder(char c) { return c == '#' || c == '0' || c == ',' || c == '.'; }

Mask parse(const std::string& text) {
  Mask m;
  size_t first = 0;
  while (first < text.size() && !isPlaceholder(text[first])) ++first;
  size_t last = text.size();
  while (last > first && !isPlaceholder(text[last - 1])) --last;
  m.prefix = text.substr(0, first);
  m.suffix = text.substr(last);
  bool afterPoint = false;
  int zeros = 0;
  for (size_t i = first; i < last; ++i) {
    const char c = text[i];
    if (c == '.') {
      afterPoint = true;
    } else if (!afterPoint) {
      if (c == ',') m.group = true;
      if (c == '0') ++zeros;
    } else if (c == '0') {
      // A "0" after a "#" still counts as a required decimal.
      m.requiredDecimals += 1 + m.optionalDecimals;
      m.optionalDecimals = 0;
    } else if (c == '#') {
      ++m.optionalDecimals;
    }
  }
  if (zeros > 1) m.minIntegerDigits = zeros;
  return m;
}

struct Separators {
  std::string group, decimal;
};

Separators localeSeparators() {
  QLocale locale;
  return {locale.groupSeparator().toStdString(), locale.decimalPoint().toStdString()};
}

// Puts the pieces together: digits of the integer part (no sign), the
// decimals, the sign.
String assemble(const Mask& m, bool negative, std::string integer, std::string decimals) {
  const Separators sep = localeSeparators();
  // Optional decimals that are zero are not shown.
  size_t keep = decimals.size();
  while (keep > static_cast<size_t>(m.requiredDecimals) && decimals[keep - 1] == '0') --keep;
  decimals.resize(keep);

  size_t start = integer.find_first_not_of('0');
  integer = start == std::string::npos ? std::string() : integer.substr(start);
  if (integer.size() < static_cast<size_t>(m.minIntegerDigits))
    integer.insert(0, m.minIntegerDigits - integer.size(), '0');

  if (integer.find_first_not_of('0') == std::string::npos && decimals.find_first_not_of('0') == std::string::npos)
    negative = false;  // no "-0" and no "-0.0"

  std::string grouped;
  if (m.group) {
    for (size_t i = 0; i < integer.size(); ++i) {
      if (i > 0 && (integer.size() - i) % 3 == 0) grouped += sep.group;
      grouped += integer[i];
    }
  } else {
    grouped = integer;
  }
  std::string out = m.prefix;
  if (negative) out += '-';
  out += grouped;
  if (!decimals.empty()) out += sep.decimal + decimals;
  out += m.suffix;
  return String(out);
}

}  // namespace

String Format(double value, const String& maskText) {
  const Mask m = parse(maskText.bytes());
  if (std::isnan(value)) return String(m.prefix + "NAN" + m.suffix);
  if (std::isinf(value)) return String(m.prefix + (value < 0 ? "-INF" : "INF") + m.suffix);

  const int decimals = m.requiredDecimals + m.optionalDecimals;
  const bool negative = std::signbit(value);
  // glibc prints the exact decimal expansion of a double, so printing a few
  // digits more than needed and rounding the text by hand rounds the true
  // value half away from zero, instead of half to even as printf would.
  const int precision = decimals + 20;
  std::string text(std::snprintf(nullptr, 0, "%.*f", precision, std::fabs(value)) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%.*f", precision, std::fabs(value));
  text.pop_back();
  const size_t point = text.find('.');
  std::string digits = text.substr(0, point) + text.substr(point + 1, decimals);
  const bool roundUp = text[point + 1 + decimals] >= '5';
  if (roundUp) {
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i < 0) {
      digits.insert(0, "1");
    } else {
      ++digits[i];
    }
  }
  const size_t integerLength = digits.size() - decimals;
  return assemble(m, negative, digits.substr(0, integerLength), digits.substr(integerLength));
}

String Format(uint64_t value, const String& maskText) {
  const Mask m = parse(maskText.bytes());
  return assemble(m, false, std::to_string(value), std::string(m.requiredDecimals + m.optionalDecimals, '0'));
}

String Format(int64_t value, const String& maskText) {
  const Mask m = parse(maskText.bytes());
  // The magnitude of INT64_MIN does not fit an int64_t; it does fit a uint64_t.
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  return assemble(m, value < 0, std::to_string(magnitude), std::string(m.requiredDecimals + m.optionalDecimals, '0'));
}

}  // namespace NumberMask
