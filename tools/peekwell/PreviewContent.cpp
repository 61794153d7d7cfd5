/*
 * Turns a path into what the window shows, trying the richest view first. LoadPreview reads the
 * head of the file once and has libmagic name its kind; a PDF then goes to loadPdfPage and
 * anything else to loadPicture. Both fill the caller's content and return true only when an image
 * is ready. If they fail, the note they leave decides what follows: with no note, text may be
 * shown as text, while a note sends the file to the hex view.
 */
#include "tools/peekwell/PreviewContent.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QPdfDocument>

#include "tools/peekwell/HexDump.h"
#include "tools/peekwell/PictureChecks.h"
#include "tools/peekwell/TextDecoding.h"

namespace {

using Kind = PreviewContent::Kind;
using namespace PreviewLimits;

QByteArray readHead(const QString& path, qint64 count) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.read(count);
}

QString sizeText(qint64 bytes) { return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat); }

bool loadPicture(const QString& path, PreviewContent& content) {
  // Must come before the reader is made, as the reader would start on the chunks this check looks
  // at.
  if (const QString damage = PictureChecks::DamageBeforeDecoding(path); !damage.isEmpty()) {
    content.note = damage;
    return false;
  }
  QImageReader reader(path);
  // The bytes choose the decoder, so a wrong or missing file extension does no harm.
  reader.setDecideFormatFromContent(true);
  reader.setAutoTransform(true);
  reader.setAllocationLimit(kPictureMegabytes);
  // No note here: this is the normal way out for text and other files that are no picture.
  if (!reader.canRead()) return false;
  const QSize size = reader.size();
  // JPEG decodes at down to an eighth of each side; other formats decode
  // whole before any scaling.
  const bool shrinks = reader.format() == "jpeg" && reader.supportsOption(QImageIOHandler::ScaledSize);
  // The least number of pixels the decoder must hold. An 8000 by 6000 JPEG counts as 48,000,000 /
  // 64 = 750,000; the same size in another format counts in full. An unknown size counts as 0 and
  // passes, leaving the reader's own allocation limit to decide.
  const qint64 smallestDecode = size.isValid() ? qint64(size.width()) * size.height() / (shrinks ? 64 : 1) : 0;
  // Four bytes a pixel against 96 MiB (100,663,296 bytes): the JPEG above needs 3,000,000 and goes
  // on, the other format needs 192,000,000 and is refused.
  if (smallestDecode * 4 > (qint64(kPictureMegabytes) << 20)) {
    content.note =
        QStringLiteral("This picture is too large to show (%1 \u00D7 %2 pixels).").arg(size.width()).arg(size.height());
    return false;
  }
  // 8000 by 6000 becomes 4096 by 3072; the size must be set before read() to have any effect on
  // decoding.
  if (shrinks && (size.width() > kLargestSide || size.height() > kLargestSide))
    reader.setScaledSize(size.scaled(kLargestSide, kLargestSide, Qt::KeepAspectRatio));
  content.image = reader.read();
  if (content.image.isNull()) {
    content.note = QStringLiteral("The picture cannot be read: %1.").arg(reader.errorString());
    return false;
  }
  content.kind = Kind::Picture;
  return true;
}

bool loadPdfPage(const QString& path, PreviewContent& content) {
  QPdfDocument document;
  if (document.load(path) != QPdfDocument::Error::None || document.pageCount() < 1) {
    content.note = QStringLiteral("The PDF document cannot be read.");
    return false;
  }
  const QSizeF points = document.pagePointSize(0);
  if (points.isEmpty()) return false;
  // The box is four times as wide as high, so height sets the scale for ordinary pages and width
  // only for very wide ones. A page of 595 by 842 points becomes 777 by 1100 pixels.
  const QSize pixels = points.scaled(QSizeF(kPdfPageHeight * 4.0, kPdfPageHeight), Qt::KeepAspectRatio).toSize();
  content.image = document.render(0, pixels);
  if (content.image.isNull()) return false;
  content.kind = Kind::PdfPage;
  if (document.pageCount() > 1) content.note = QStringLiteral("Page 1 of %1.").arg(document.pageCount());
  return true;
}

}  // namespace

const char* KindName(PreviewContent::Kind kind) {
  switch (kind) {
    case Kind::Picture:
      return "picture";
    case Kind::PdfPage:
      return "pdf";
    case Kind::Text:
      return "text";
    case Kind::Hex:
      return "hex";
    case Kind::Nothing:
      break;
  }
  return "nothing";
}

PreviewContent LoadPreview(const QString& path) {
  PreviewContent content;
  const QFileInfo info(path);
  if (!info.isFile()) {
    content.title = info.fileName();
    content.note = QStringLiteral("The file is no longer there.");
    return content;
  }
  const QByteArray head = readHead(path, kTextBytes);
  content.fileKind = FileKindOf(head);
  content.title = QStringLiteral("%1 \u2014 %2 \u2014 %3")
                      .arg(info.fileName(), sizeText(info.size()), content.fileKind.description);

  if (content.fileKind.mimeType == QLatin1String("application/pdf")) {
    if (loadPdfPage(path, content)) return content;
  } else if (loadPicture(path, content)) {
    return content;
  }
  // A note at this point means a picture or PDF failed, and its bytes are then shown as hex even
  // if they pass for text.
  if (content.note.isEmpty() && content.fileKind.isText()) {
    content.kind = Kind::Text;
    content.text = DecodeText(head, content.fileKind.encoding);
    if (info.size() > head.size()) content.note = QStringLiteral("The first %1 are shown.").arg(sizeText(head.size()));
    return content;
  }
  content.kind = Kind::Hex;
  content.text = HexDump(head.left(kHexBytes));
  if (info.size() > kHexBytes) {
    const QString shown = QStringLiteral("The first %1 are shown.").arg(sizeText(kHexBytes));
    // The reason for a failure stays in front of the remark about the length, so neither hides the
    // other.
    content.note = content.note.isEmpty() ? shown : content.note + QLatin1Char(' ') + shown;
  }
  return content;
}
