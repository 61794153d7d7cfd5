#pragma once

#include <optional>
#include <string>

#include <QByteArray>

#include "tools/siblings/FileKind.h"

// What a file says it is called, read by the library that knows its kind:
// pictures by EXIF date and camera, audio by artist and title, PDF by its
// document title, office and OpenDocument files by the title in their
// metadata, HTML by its <title>. The text is returned as found (UTF-8);
// SafeName makes a file name of it. nullopt when the file says nothing usable.
namespace Metadata {

// fd: the file, opened read-only; head: its first bytes (at least 64 KiB
// where the file has them); kind: what libmagic made of them. The file is
// read through the descriptor only, never reopened by name.
std::optional<std::string> TitleOf(int fd, const QByteArray& head, const FileKind& kind);

// Whether TitleOf hands a file of this kind to a metadata library (pictures,
// audio, PDF, office files) rather than reading it itself.
bool ReadByLibrary(const FileKind& kind);

// The parts, each from a file of its kind (for tests).
std::optional<std::string> PictureTitle(int fd);
std::optional<std::string> AudioTitle(int fd);
std::optional<std::string> PdfTitle(int fd);
std::optional<std::string> OfficeTitle(int fd);
std::optional<std::string> HtmlTitle(const QByteArray& head);

}  // namespace Metadata
