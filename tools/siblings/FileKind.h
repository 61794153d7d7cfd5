#pragma once

#include <QByteArray>
#include <QString>

// What a file's leading bytes are, as libmagic reads them: from the bytes
// alone, so libmagic never opens the file or runs anything.
struct FileKind {
  QString mimeType;     // "image/jpeg"; "application/octet-stream" when unknown
  QString encoding;     // "utf-8", "us-ascii", "iso-8859-1", "utf-16le", ..., "binary"
  QString description;  // "JPEG image data, JFIF standard 1.01"; "data" when unknown

  bool isText() const { return encoding != QLatin1String("binary") && !encoding.isEmpty(); }
};

// The kind of these bytes (the start of a file; 1 MiB is plenty).
FileKind FileKindOf(const QByteArray& head);
