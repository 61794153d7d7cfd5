/*
 * Draws a suggested title out of a file's own metadata: date and camera for pictures, artist and
 * title for audio, the title field for PDF and office documents, the title element for HTML.
 * TitleOf chooses the reader by MIME type and hands it the open descriptor, or for HTML the bytes
 * already read. A reader answers nullopt when it finds nothing usable; otherwise its text may
 * still hold characters that a file name cannot. ReadByLibrary tells the caller which types need a
 * library, so that it can run those under a bound.
 */
#include "tools/titlewright/Metadata.h"

#include <unistd.h>
#include <zip.h>

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <exiv2/exiv2.hpp>
#include <memory>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tfilestream.h>

namespace Metadata {

namespace {

// Metadata larger than this is not read (a zip entry can expand a thousandfold).
constexpr zip_uint64_t kLargestEntry = 1 << 20;

// The descriptor as a path the libraries can open; the file stays the one
// that was opened, whatever happens to its name meanwhile.
std::string descriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Only tests for blank text and does not trim: " Dune " comes back with its blanks, "\r\n" gives
// nullopt.
std::optional<std::string> nonEmpty(std::string text) {
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
  return text;
}

void quietLibraries() {
  // The initialiser of a static runs once per process, even when threads arrive together. In a
  // forked child it sets the handlers of that child alone.
  static const bool once = [] {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
    return true;
  }();
  (void)once;
}

// "2021:07:14 10:20:30" as "2021-07-14 10.20.30"; nullopt for anything else.
std::optional<std::string> exifDate(const std::string& value) {
  static const QRegularExpression pattern(QStringLiteral("^(\\d{4}):(\\d{2}):(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2})"));
  const auto match = pattern.match(QString::fromStdString(value));
  // A camera whose clock was never set may write "0000:00:00 00:00:00", which fits the pattern but
  // is no date; refusing it lets PictureTitle try its next key.
  if (!match.hasMatch() || match.captured(1) == QLatin1String("0000")) return std::nullopt;
  return QStringLiteral("%1-%2-%3 %4.%5.%6")
      .arg(match.captured(1), match.captured(2), match.captured(3), match.captured(4), match.captured(5),
           match.captured(6))
      .toStdString();
}

std::string exifValue(const Exiv2::ExifData& exif, const char* key) {
  const auto it = exif.findKey(Exiv2::ExifKey(key));
  return it == exif.end() ? std::string() : it->toString();
}

// Compares the namespace rather than the prefix, so the Dublin Core title is found whatever prefix
// the document binds to it. atEnd also turns true on a parse error, so XML that breaks before the
// title gives "".
std::string xmlTitle(const QByteArray& xml) {
  QXmlStreamReader reader(xml);
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.isStartElement() && reader.name() == QLatin1String("title") &&
        reader.namespaceUri() == QLatin1String("http://purl.org/dc/elements/1.1/"))
      return reader.readElementText(QXmlStreamReader::IncludeChildElements).toStdString();
  }
  return {};
}

QByteArray zipEntry(zip_t* archive, const char* name) {
  zip_stat_t info;
  zip_stat_init(&info);
  if (zip_stat(archive, name, 0, &info) != 0) return {};
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> entry(zip_fopen(archive, name, 0), &zip_fclose);
  if (!entry) return {};
  QByteArray bytes(static_cast<qsizetype>(kLargestEntry), '\0');
  // A larger entry is cut at kLargestEntry, not refused: xmlTitle can still find a title that lies
  // before the cut.
  const zip_int64_t read = zip_fread(entry.get(), bytes.data(), kLargestEntry);
  if (read <= 0) return {};
  bytes.truncate(static_cast<qsizetype>(read));
  return bytes;
}

QString decodeEntities(QString text) {
  static const QRegularExpression numeric(QStringLiteral("&#(x[0-9a-fA-F]{1,6}|[0-9]{1,7});"));
  QString out;
  qsizetype last = 0;
  for (auto it = numeric.globalMatch(text); it.hasNext();) {
    const auto match = it.next();
    out += text.mid(last, match.capturedStart() - last);
    const QString digits = match.captured(1);
    bool ok = false;
    const uint code = digits.startsWith(QLatin1Char('x')) ? digits.mid(1).toUInt(&ok, 16) : digits.toUInt(&ok, 10);
    // "&#x41;" gives digits "x41", code 65 and so "A". A code outside the range, such as "&#0;",
    // adds nothing and is dropped from the text.
    if (ok && code > 0 && code <= 0x10FFFF) {
      const char32_t c = code;
      out += QString::fromUcs4(&c, 1);
    }
    last = match.capturedEnd();
  }
  out += text.mid(last);
  // "&amp;" is replaced last: "&amp;lt;" then ends as the literal "&lt;", where replacing it first
  // would go on to make "<".
  return out.replace(QLatin1String("&lt;"), QLatin1String("<"))
      .replace(QLatin1String("&gt;"), QLatin1String(">"))
      .replace(QLatin1String("&quot;"), QLatin1String("\""))
      .replace(QLatin1String("&apos;"), QLatin1String("'"))
      .replace(QLatin1String("&nbsp;"), QLatin1String(" "))
      .replace(QLatin1String("&amp;"), QLatin1String("&"));
}

bool startsWith(const QString& text, const char* prefix) { return text.startsWith(QLatin1String(prefix)); }

}  // namespace

// The date is required and the camera optional: the time of capture comes before the general date,
// the model before the make. Exiv2 reports unreadable files by throwing, which here counts as no
// title.
std::optional<std::string> PictureTitle(int fd) {
  quietLibraries();
  try {
    auto image = Exiv2::ImageFactory::open(descriptorPath(fd));
    if (!image.get()) return std::nullopt;
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    auto date = exifDate(exifValue(exif, "Exif.Photo.DateTimeOriginal"));
    if (!date) date = exifDate(exifValue(exif, "Exif.Image.DateTime"));
    if (!date) return std::nullopt;
    std::string camera = exifValue(exif, "Exif.Image.Model");
    if (camera.empty()) camera = exifValue(exif, "Exif.Image.Make");
    return camera.empty() ? *date : *date + " " + camera;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::string> AudioTitle(int fd) {
  const int own = ::dup(fd);
  if (own < 0) return std::nullopt;
  TagLib::FileStream stream(own, true);  // closes its own descriptor
  if (!stream.isOpen()) return std::nullopt;
  // false skips the audio properties, as only the tag is needed. The stream is declared first and
  // so outlives the FileRef that reads through it.
  TagLib::FileRef file(&stream, false);
  if (file.isNull() || !file.tag()) return std::nullopt;
  const std::string title = file.tag()->title().to8Bit(true);
  const std::string artist = file.tag()->artist().to8Bit(true);
  // An artist without a title gives no name, while a title without an artist stands alone.
  if (!nonEmpty(title)) return std::nullopt;
  return nonEmpty(artist) ? artist + " - " + title : title;
}

std::optional<std::string> PdfTitle(int fd) {
  quietLibraries();
  std::unique_ptr<poppler::document> document(poppler::document::load_from_file(descriptorPath(fd)));
  if (!document || document->is_locked()) return std::nullopt;
  const poppler::byte_array utf8 = document->get_title().to_utf8();
  return nonEmpty(std::string(utf8.begin(), utf8.end()));
}

std::optional<std::string> OfficeTitle(int fd) {
  const int own = ::dup(fd);
  if (own < 0) return std::nullopt;
  int error = 0;
  zip_t* opened = zip_fdopen(own, ZIP_RDONLY, &error);  // takes its descriptor
  // libzip takes over the descriptor only when opening succeeds, so on failure it is closed here.
  if (!opened) {
    ::close(own);
    return std::nullopt;
  }
  // zip_discard closes the archive without writing anything back.
  std::unique_ptr<zip_t, decltype(&zip_discard)> archive(opened, &zip_discard);
  // Office Open XML keeps its core properties here, OpenDocument its meta.xml.
  for (const char* name : {"docProps/core.xml", "meta.xml"}) {
    const QByteArray xml = zipEntry(archive.get(), name);
    if (xml.isEmpty()) continue;
    if (auto title = nonEmpty(xmlTitle(xml))) return title;
  }
  return std::nullopt;
}

std::optional<std::string> HtmlTitle(const QByteArray& head) {
  static const QRegularExpression title(
      QStringLiteral("<title[^>]*>(.*?)</title\\s*>"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  QString text = QString::fromUtf8(head);
  // Replacement characters mean the bytes were not valid UTF-8; Latin-1 maps every byte to a
  // character, so this second decoding cannot fail.
  if (text.contains(QChar::ReplacementCharacter)) text = QString::fromLatin1(head);
  const auto match = title.match(text);
  if (!match.hasMatch()) return std::nullopt;
  // The blank test follows the decoding, because a title of "&nbsp;" alone becomes a single blank.
  return nonEmpty(decodeEntities(match.captured(1).simplified()).toStdString());
}

// Must list every type that TitleOf sends to a library: one missing here would be read in the
// caller's own process, with no deadline or memory limit. HTML is left out because HtmlTitle works
// on the head alone.
bool ReadByLibrary(const FileKind& kind) {
  const QString& mime = kind.mimeType;
  return startsWith(mime, "image/") || startsWith(mime, "audio/") || mime == QLatin1String("application/ogg") ||
         mime == QLatin1String("video/mp4") || mime == QLatin1String("application/pdf") ||
         startsWith(mime, "application/vnd.openxmlformats-officedocument.") ||
         startsWith(mime, "application/vnd.oasis.opendocument.") || mime == QLatin1String("application/zip");
}

std::optional<std::string> TitleOf(int fd, const QByteArray& head, const FileKind& kind) {
  const QString& mime = kind.mimeType;
  if (startsWith(mime, "image/")) return PictureTitle(fd);
  if (startsWith(mime, "audio/") || mime == QLatin1String("application/ogg") || mime == QLatin1String("video/mp4"))
    return AudioTitle(fd);
  if (mime == QLatin1String("application/pdf")) return PdfTitle(fd);
  // A plain zip is tried as well; without either of the two metadata entries OfficeTitle answers
  // nullopt.
  if (startsWith(mime, "application/vnd.openxmlformats-officedocument.") ||
      startsWith(mime, "application/vnd.oasis.opendocument.") || mime == QLatin1String("application/zip"))
    return OfficeTitle(fd);
  if (mime == QLatin1String("text/html") || mime == QLatin1String("application/xhtml+xml")) return HtmlTitle(head);
  return std::nullopt;
}

}  // namespace Metadata
