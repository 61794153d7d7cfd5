/*
 * Asks libmagic three questions about the same bytes, using one database handle per thread and a
 * fixed fallback for each answer that fails.
 */
#include "tools/siblings/FileKind.h"

#include <magic.h>

#include <memory>

namespace {

// Decompressing would hand compressed contents to outside programs.
constexpr int kCommonFlags = MAGIC_NO_CHECK_COMPRESS | MAGIC_ERROR;

using Cookie = std::unique_ptr<magic_set, decltype(&magic_close)>;

// Loading the database takes milliseconds, so each thread keeps one.
magic_t database() {
  thread_local Cookie cookie = [] {
    Cookie opened(magic_open(kCommonFlags), &magic_close);
    // A failed load is remembered as null, so from then on this thread gets only fallbacks.
    if (opened && magic_load(opened.get(), nullptr) != 0) opened.reset();
    return opened;
  }();
  return cookie.get();
}

QString ask(const QByteArray& head, int flags, const char* fallback) {
  magic_t cookie = database();
  // Setting flags replaces the old ones, so the common flags are added again for each question.
  if (!cookie || magic_setflags(cookie, flags | kCommonFlags) != 0) return QString::fromLatin1(fallback);
  const char* answer = magic_buffer(cookie, head.constData(), static_cast<size_t>(head.size()));
  // Copied at once, because libmagic reuses the answer's memory on the next call.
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
