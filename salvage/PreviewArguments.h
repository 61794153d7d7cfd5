#pragma once

#include <cstdint>

#include "platform/String.h"

// The scanner's argument line for a preview: copy one found file (its start,
// length and type) into the preview file, which the application has made
// empty beforehand. Numbers are decimal digits from the integers.
namespace PreviewArguments {

// The largest file previewed: 10 MiB.
inline constexpr uint64_t kSizeLimit = 10 * 1024 * 1024;

struct Values {
  uint64_t start = 0;
  uint64_t length = 0;
  String type;              // after -h
  String extension;         // "mp3" in any case adds -u
  String blockSize;         // after -b
  String deviceSize;        // after -t: the device record's "Size" as it stands
  String flags;             // after -x: the five category flags
  String mediaKind;         // after -e, unchanged ("disk", "disk " or "CD ")
  String resourcesPath;     // the plain path of the Resources folder, ending in "/"
  String customFormatFile;  // the custom-format file's plain path; "" when there is none
  String outputFile;        // the preview file's plain path
};

String Line(const Values& values);

// Whether a file of this length may be previewed with freeBytes left on the
// temporary folder's disk.
bool Fits(uint64_t length, uint64_t freeBytes);

}  // namespace PreviewArguments
