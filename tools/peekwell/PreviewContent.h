#pragma once

#include <QImage>
#include <QString>

#include "tools/siblings/FileKind.h"

// What the preview shows of one file, worked out apart from the window.
struct PreviewContent {
  enum class Kind { Picture, PdfPage, Text, Hex, Nothing };
  Kind kind = Kind::Nothing;
  QImage image;   // Picture, PdfPage
  QString text;   // Text, Hex
  QString note;   // why less is shown than asked for; "" when all is shown
  QString title;  // name, size and type
  FileKind fileKind;
};

// Limits that keep a hostile file from taking the machine's memory.
namespace PreviewLimits {
constexpr int kPictureMegabytes = 96;    // the largest decoded picture
constexpr int kLargestSide = 4096;       // pictures larger are decoded smaller where the format allows
constexpr qint64 kTextBytes = 1 << 20;   // text shown
constexpr qint64 kHexBytes = 64 * 1024;  // bytes shown as hex
constexpr int kPdfPageHeight = 1100;     // pixels of the rendered first page
}  // namespace PreviewLimits

const char* KindName(PreviewContent::Kind kind);

// Reads the file: a picture Qt's readers know, a PDF's first page, a text,
// or else the first bytes as hex. Never runs or opens the file with anything
// else.
PreviewContent LoadPreview(const QString& path);
