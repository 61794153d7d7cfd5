#include "tools/siblings/FileKind.h"

#include <magic.h>

#include <memory>

namespace {

using Cookie = std::unique_ptr<magic_set, decltype(&magic_close)>;

QString ask(const QByteArray& head, int flags, const char* fallback) {
  // Decompressing would hand compressed contents to outside programs.
  Cookie cookie(magic_open(flags | MAGIC_NO_CHECK_COMPRESS | MAGIC_ERROR), &magic_close);
  if (!cookie || magic_load(cookie.get(), nullptr) != 0) return QString::fromLatin1(fallback);
  const char* answer = magic_buffer(cookie.get(), head.constData(), static_cast<size_t>(head.size()));
  return answer ? QString::fromUtf8(answer) : QString::fromLatin1(fallback);
}

}  // namespace

FileKind FileKindOf(const QByteArray& head) {
  FileKind kind;
  kind.mimeType = ask(head, MAGIC_MIME_TYPE, "application/octet-stream");
  kind.encoding = ask(head, MAGIC_MIME_ENCODING, "binary");
  kind.description = ask(head, MAGIC_NONE, "data");
  return kind;
}
