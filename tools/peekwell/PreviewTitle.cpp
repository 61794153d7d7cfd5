/*
 * Builds the title from up to three parts joined by commas: the kind, a picture's pixel size and
 * the file's size.
 */
#include "tools/peekwell/PreviewTitle.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QMimeDatabase>

QString PreviewTitle(const PreviewContent& content, const QString& path) {
  const QFileInfo info(path);
  // Without a file there is nothing to measure, so the plain name stands.
  if (!info.isFile()) return QStringLiteral("Peekwell");
  QStringList parts;
  const QMimeType type = QMimeDatabase().mimeTypeForName(content.fileKind.mimeType);
  QString kind = type.isValid() ? type.comment() : QString();
  // Falls back to libmagic's words up to the first comma: "JPEG image data, JFIF standard 1.01"
  // gives "JPEG image data".
  if (kind.isEmpty()) kind = content.fileKind.description.section(QLatin1Char(','), 0, 0).trimmed();
  if (!kind.isEmpty()) parts << kind;
  if (content.kind == PreviewContent::Kind::Picture) {
    // The header only: nothing is decoded for the title.
    const QSize size = QImageReader(path).size();
    if (size.isValid()) parts << QStringLiteral("%1\u00D7%2").arg(size.width()).arg(size.height());
  }
  parts << QLocale().formattedDataSize(info.size(), 1, QLocale::DataSizeSIFormat);
  return parts.join(QStringLiteral(", "));
}
