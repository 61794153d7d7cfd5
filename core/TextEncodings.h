#pragma once

#include <optional>

#include "platform/String.h"
#include "platform/TextEncoding.h"

namespace gKestrelmoorGlobals1 {

// The encoding of the platform's "System" font. Qt reads and writes the
// system's text as UTF-8 on this platform, so that is what it is.
TextEncoding Local_SystemEncoding();

// The encoding to read text with: its own tag; for untagged bytes, the
// Japanese encoding they are written in, if any; else the system's.
TextEncoding Local_GetUnicodeStringEncoding(const String& text);

// Which Japanese encoding the bytes are written in: ISO-2022-JP, EUC-JP or
// Shift_JIS, or nothing when they hold no Japanese text (plain ASCII, valid
// UTF-8, or bytes that none of the three would accept).
std::optional<TextEncoding> GuessJapaneseEncoding(const std::string& bytes);

}  // namespace gKestrelmoorGlobals1
