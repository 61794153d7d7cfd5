#pragma once

// Files for the preview, made here with Qt's writers and cut or patched
// where a test needs a damaged or hostile one.

#include <zlib.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <fstream>
#include <string>

namespace previewfixtures {

inline void Write(const std::string& path, const QByteArray& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
}

// A picture with shapes and colour bands, so a screenshot shows it was drawn.
inline QImage Picture(int width = 480, int height = 320) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(30, 60, 110));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(240, 190, 40));
  painter.drawEllipse(QRect(width / 8, height / 6, width / 3, width / 3));
  painter.setBrush(QColor(200, 50, 60));
  painter.drawRect(QRect(width / 2, height / 3, width / 3, height / 2));
  for (int x = 0; x < width; x += 16) painter.fillRect(x, height - 24, 8, 24, QColor(20 + x % 200, 180, 120));
  return image;
}

inline QByteArray Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format, 90);
  return bytes;
}

inline QByteArray Jpeg() { return Encoded(Picture(), "JPG"); }

inline QByteArray Pdf(const QString& title = QStringLiteral("Harbour Report")) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setTitle(title);
  writer.setPageSize(QPageSize(QPageSize::A5));
  writer.setResolution(72);
  QPainter painter(&writer);
  painter.fillRect(QRect(20, 20, 300, 60), QColor(30, 60, 110));
  painter.setPen(Qt::black);
  QFont font = painter.font();
  font.setPixelSize(24);
  painter.setFont(font);
  painter.drawText(QRect(20, 100, 360, 40), title);
  painter.drawEllipse(QRect(60, 180, 200, 200));
  painter.end();
  return bytes;
}

// A PDF header over bytes that are no PDF: the PDF library refuses it (and
// keeps a little memory of its own for each one).
inline QByteArray DamagedPdf() { return QByteArray("%PDF-1.4\n") + QByteArray(3000, 'x'); }

// A PNG cut after a third of its bytes.
inline QByteArray TruncatedPng() {
  const QByteArray whole = Encoded(Picture(640, 480), "PNG");
  return whole.left(whole.size() / 3);
}

inline void PutBigEndian32(QByteArray& bytes, int at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// A PNG whose header claims width x height pixels and whose data is a few
// bytes: IHDR with its CRC mended, then a short IDAT and IEND.
inline QByteArray PngClaiming(uint32_t width, uint32_t height) {
  QByteArray png = Encoded(Picture(8, 8), "PNG");
  PutBigEndian32(png, 16, width);
  PutBigEndian32(png, 20, height);
  const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17);
  PutBigEndian32(png, 29, crc);
  return png;
}

// A sound 40 x 30 PNG whose text part, before its end, claims 1,936,027,914
// bytes and holds a few.
inline QByteArray PngWithLyingText() {
  QByteArray png = Encoded(Picture(40, 30), "PNG");
  QByteArray text(8, '\0');
  PutBigEndian32(text, 0, 1936027914u);
  text.replace(4, 4, "tEXt");
  text += QByteArray("Comment\0recovered", 17);
  png.insert(png.size() - 12, text);  // before IEND
  return png;
}

// A JPEG whose frame header claims width x height pixels.
inline QByteArray JpegClaiming(uint16_t width, uint16_t height) {
  QByteArray jpeg = Encoded(Picture(64, 48), "JPG");
  for (int i = 2; i + 9 < jpeg.size(); ++i) {
    const auto marker = static_cast<unsigned char>(jpeg[i + 1]);
    if (static_cast<unsigned char>(jpeg[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
      jpeg[i + 5] = static_cast<char>(height >> 8);
      jpeg[i + 6] = static_cast<char>(height & 0xFF);
      jpeg[i + 7] = static_cast<char>(width >> 8);
      jpeg[i + 8] = static_cast<char>(width & 0xFF);
      break;
    }
  }
  return jpeg;
}

inline QByteArray Utf8Text() {
  return QByteArray(
      "Harbour log \xE2\x80\x94 week 32\n\n"
      "Caf\xC3\xA9 au lait at the quay, 07:30.\n"
      "Tides: high 11:42, low 17:58.\n"
      "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 \xE2\x80\x94 "
      "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n");
}

// Bytes no format claims: a counter scrambled with a fixed multiplier.
inline QByteArray UnknownBinary(int size = 2048) {
  QByteArray bytes(size, '\0');
  uint32_t state = 0x9E3779B9u;
  for (int i = 0; i < size; ++i) {
    state = state * 1664525u + 1013904223u;
    bytes[i] = static_cast<char>(state >> 24);
  }
  bytes[0] = '\x00';
  bytes[1] = '\x01';
  return bytes;
}

}  // namespace previewfixtures
