/*
 * Picks an encoding from the byte-order mark or else the given name, decodes, and falls back to
 * Latin-1.
 */
#include "tools/peekwell/TextDecoding.h"

#include <QStringDecoder>

namespace {

std::optional<QStringConverter::Encoding> fromName(const QString& name) {
  const QString n = name.toLower();
  // ASCII bytes mean the same in UTF-8, so one decoder serves both.
  if (n == QLatin1String("utf-8") || n == QLatin1String("us-ascii")) return QStringConverter::Utf8;
  if (n == QLatin1String("utf-16le")) return QStringConverter::Utf16LE;
  if (n == QLatin1String("utf-16be")) return QStringConverter::Utf16BE;
  if (n == QLatin1String("utf-32le")) return QStringConverter::Utf32LE;
  if (n == QLatin1String("utf-32be")) return QStringConverter::Utf32BE;
  return std::nullopt;
}

}  // namespace

QString DecodeText(const QByteArray& bytes, const QString& encoding) {
  std::optional<QStringConverter::Encoding> chosen = QStringConverter::encodingForData(bytes);
  if (!chosen) chosen = fromName(encoding);
  if (chosen) {
    QStringDecoder decoder(*chosen, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (!decoder.hasError()) return text;
    // A file cut in the middle of a character still reads.
    if (*chosen != QStringConverter::Utf8) return text;
  }
  // Latin-1 gives every byte a character, so this cannot fail: a lone byte E9, invalid as UTF-8,
  // reads as "é".
  return QString::fromLatin1(bytes);
}
