// The renamer's metadata readers over any file, called directly (not under
// the renamer's bound), so a library that hangs or balloons on a file shows as
// a timeout or an allocation over the limit.
#include <QByteArray>
#include <cstdint>

#include "fuzz/tools/MemoryImage.h"
#include "tools/siblings/FileKind.h"
#include "tools/titlewright/Metadata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryImage file(data, size);
  if (file.fd() < 0) return 0;
  const QByteArray head(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  Metadata::TitleOf(file.fd(), head, FileKindOf(head));
  return 0;
}
