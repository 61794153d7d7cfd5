/*
 * Builds the dump in one pass, sixteen bytes a line, gathering each line's ASCII column beside its
 * hex; empty input gives an empty string.
 */
#include "tools/peekwell/HexDump.h"

QString HexDump(const QByteArray& bytes) {
  static const char digits[] = "0123456789abcdef";
  QString out;
  // A full line takes 78 characters: 10 for the offset, 48 of hex, 1 gap, 16 ASCII, 2 bars and the
  // newline.
  out.reserve(static_cast<qsizetype>((bytes.size() / 16 + 1) * 78));
  for (qsizetype line = 0; line < bytes.size(); line += 16) {
    out += QStringLiteral("%1  ").arg(line, 8, 16, QLatin1Char('0'));
    QString ascii;
    for (qsizetype i = line; i < line + 16; ++i) {
      if (i == line + 8) out += QLatin1Char(' ');
      // Padding keeps the bars of a short last line in column.
      if (i >= bytes.size()) {
        out += QStringLiteral("   ");
        continue;
      }
      const auto byte = static_cast<unsigned char>(bytes[i]);
      out += QLatin1Char(digits[byte >> 4]);
      out += QLatin1Char(digits[byte & 15]);
      out += QLatin1Char(' ');
      ascii += byte >= 32 && byte < 127 ? QLatin1Char(static_cast<char>(byte)) : QLatin1Char('.');
    }
    out += QLatin1Char('|') + ascii + QStringLiteral("|\n");
  }
  return out;
}
