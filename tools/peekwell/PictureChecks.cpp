#include "tools/peekwell/PictureChecks.h"

#include <QFile>
#include <QLocale>

namespace PictureChecks {

namespace {

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

quint32 Be32(const uchar* p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]; }

QString Grouped(quint32 number) {
  QLocale locale = QLocale::c();
  locale.setNumberOptions(QLocale::DefaultNumberOptions);  // with its thousands separators
  return locale.toString(qulonglong(number));
}

bool Letters(const QByteArray& type) {
  for (char c : type)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

// Walks the chunks by their lengths, reading only their headers. Image data
// cut short (IDAT) is left to the library, which streams it and shows what
// is there; any other chunk is read whole, so it must fit in the file.
QString PngDamage(QFile& file) {
  const qint64 size = file.size();
  qint64 at = 8;
  while (at + 8 <= size) {
    uchar header[8];
    if (!file.seek(at) || file.read(reinterpret_cast<char*>(header), 8) != 8) return {};
    const quint32 length = Be32(header);
    const QByteArray type(reinterpret_cast<const char*>(header + 4), 4);
    if (type == "IEND") return {};
    const bool fits = qint64(length) + 12 <= size - at;
    if (!fits && type == "IDAT") return {};
    if (!fits)
      return QStringLiteral("This picture is damaged: its %1 part claims %2 bytes, more than the file holds.")
          .arg(Letters(type) ? QString::fromLatin1(type) : QStringLiteral("unnamed"))
          .arg(Grouped(length));
    at += qint64(length) + 12;
  }
  return {};
}

}  // namespace

QString DamageBeforeDecoding(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray signature = file.read(8);
  if (signature == QByteArray(kPngSignature, 8)) return PngDamage(file);
  return {};
}

}  // namespace PictureChecks
