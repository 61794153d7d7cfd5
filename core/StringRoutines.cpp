/*
 * Turns numbers, flags and texts into byte strings or display text, and some of them back. The
 * binary routines write through appendBigEndian, and the number routines pass their value and mask
 * to NumberMask::Format. The loops that pad, replace, escape or collapse text call Thread::Yield
 * on each pass, so other threads can run during a long one.
 */
#include "core/StringRoutines.h"

#include <cmath>
#include <string>

#include "core/LanguageStrings.h"
#include "core/NumberMask.h"
#include "platform/Thread.h"

namespace gKestrelmoorGlobals1 {

namespace {

// Writes the highest byte first: for a width of 4 the shifts are 24, 16, 8 and 0, so 258 comes out
// as 00 00 01 02. Bits of value above the width are dropped.
void appendBigEndian(std::string& out, uint64_t value, int width) {
  for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// Chr(code): the character as UTF-8. A code outside Unicode falls back to its
// low byte, so the pad is never empty.
std::string characterBytes(int32_t code) {
  std::string out;
  if (code < 0 || code > 0x10FFFF) {
    out += static_cast<char>(code & 0xFF);
  } else if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    // The lead byte carries the top bits and each following byte six more: code 0xE9 gives C3 A9.
    // The longer forms below work the same way.
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

}  // namespace

String Prefs_MakeLine(const String& key, const String& value) {
  std::string out;
  // The 8 covers the two 4-byte lengths, so the record is built without growing the buffer.
  out.reserve(8 + key.bytes().size() + value.bytes().size());
  Prefs_AppendLine(out, key.bytes(), value.bytes());
  return String::FromBytes(std::move(out));
}

void Prefs_AppendLine(std::string& out, std::string_view key, std::string_view value) {
  // The lengths count bytes and may be zero: key "a" with an empty value gives 00 00 00 01 61 00
  // 00 00 00. A reader finds each end by its length, so key and value may hold any byte.
  appendBigEndian(out, static_cast<uint32_t>(key.size()), 4);
  out += key;
  appendBigEndian(out, static_cast<uint32_t>(value.size()), 4);
  out += value;
}

String Str_MakeLong(uint32_t value) {
  std::string out;
  appendBigEndian(out, value, 4);
  return String::FromBytes(std::move(out));
}

String Str_MakeLongLong(uint64_t value) {
  std::string out;
  appendBigEndian(out, value, 8);
  return String::FromBytes(std::move(out));
}

uint64_t Str_ReturnLong(const String& bytes) {
  const int64_t length = bytes.len();
  // A result of 0 can thus mean a stored zero or a length that is not accepted, and a caller who
  // must tell them apart has to check the length.
  if (length != 1 && length != 2 && length != 4 && length != 8) return 0;
  uint64_t value = 0;
  // Each step moves the earlier bytes up by 8 bits: 01 02 gives 1 and then 258.
  for (int64_t i = 0; i < length; ++i) value = (value << 8) | bytes.at(i);
  return value;
}

String Str_MakeBoolean(bool value) { return String(value ? "true" : "false"); }

bool Str_ReturnBoolean(const String& text) { return text == String("true"); }

String Str_Pad(const String& text, int32_t width, int32_t charCode) {
  if (width <= 0) return String::FromBytes("").withEncoding(text.encoding());
  if (text.len() > width) return text.left(width);
  std::string pad = characterBytes(charCode);
  // Doubling needs few passes: one byte grows to 2, 4, 8 and 16 for a width of 10. The pad alone
  // reaches the width, so text plus pad is long enough whatever the length of text, and the cut at
  // the end makes it exact.
  while (static_cast<int64_t>(pad.size()) < width) {
    pad += pad;
    Thread::Yield();
  }
  String out = String::FromBytes(text.bytes() + pad).withEncoding(text.encoding());
  return out.left(width);
}

String Str_FormatByteCount(double bytes) {
  namespace L = gKestrelmoorLanguageStrings;
  // The magnitude picks the unit and the signed value is formatted, so -2048 is shown in KB just
  // as 2048 is.
  const double magnitude = std::fabs(bytes);
  // Each limit belongs to the next unit: 1023 is still shown in bytes, 1024 is the first value in
  // KB.
  if (magnitude < 1024.0) return Str_Num(bytes, ",#") + " " + L::kCaption_Bytes();
  if (magnitude < 1048576.0) return Str_Num(bytes / 1024.0, ",#.0") + " " + L::kCaption_KB();
  if (magnitude < 1073741824.0) return Str_Num(bytes / 1024.0 / 1024.0, ",#.0") + " " + L::kCaption_MB();
  // NaN fails every test above and lands here too.
  return Str_Num(bytes / 1024.0 / 1024.0 / 1024.0, ",#.00") + " " + L::kCaption_GB();
}

String Str_Asciify(const String& text) {
  std::string out = text.bytes();
  // Works on bytes and keeps the length, so a two-byte UTF-8 character becomes two dots.
  for (char& c : out) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte > 127) c = '.';
    Thread::Yield();
  }
  return String::FromBytes(std::move(out));
}

String Str_EscapeChars(const String& text) {
  std::string out = "$'";
  // Room for the longest result: the two opening characters, a backslash and three digits for each
  // byte, and the closing quote.
  out.reserve(2 + text.bytes().size() * 4 + 1);
  for (unsigned char byte : text.bytes()) {
    if (byte == '/') {
      out += '/';
    } else {
      // Octal without leading zeros: every escape is followed by another
      // backslash, a "/" or the closing quote, so bash never reads a
      // following digit into it.
      out += '\\';
      // The upper digits are written only when the byte needs them: "A" (65) becomes \101, a blank
      // (32) \40 and a tab (9) \11.
      if (byte >= 64) out += static_cast<char>('0' + (byte >> 6));
      if (byte >= 8) out += static_cast<char>('0' + ((byte >> 3) & 7));
      out += static_cast<char>('0' + (byte & 7));
    }
    Thread::Yield();
  }
  out += '\'';
  return String(std::move(out));
}

String Str_Num(uint64_t value) { return NumberMask::Format(value, "#"); }
String Str_Num(int64_t value) { return NumberMask::Format(value, "#"); }
String Str_Num(double value, const String& mask) { return NumberMask::Format(value, mask); }
String Str_Num(uint64_t value, const String& mask) { return NumberMask::Format(value, mask); }
String Str_Num(int64_t value, const String& mask) { return NumberMask::Format(value, mask); }
String Str_Format(double value) { return NumberMask::Format(value, "#"); }
String Str_Format(double value, const String& mask) { return NumberMask::Format(value, mask); }

String Str_Hyphenate(const String& first, const String& second) {
  namespace L = gKestrelmoorLanguageStrings;
  // Starting from a tagged empty string gives two empty inputs a UTF-8 result as well.
  String out = String::FromBytes("").withEncoding(TextEncoding::UTF8);
  if (!first.empty()) {
    out = Str_MakeUTF(first);
    if (!second.empty()) out = L::concatenate(out, " - ");
  }
  // When first is empty, out is still empty here, so second comes out alone with no separator
  // before it.
  if (!second.empty()) out = L::concatenate(out, second);
  return out;
}

String Str_MakeUTF(const String& text) { return text.withEncoding(TextEncoding::UTF8); }

String Str_RemoveDoubleSpace(const String& text) {
  String out = text;
  // One pass can leave new pairs: four blanks become two, and only the next pass makes them one.
  // Each replacement shortens the text, so the loop ends.
  while (out.findExact("  ") > 0) {
    out = out.replaceAllExact("  ", " ");
    Thread::Yield();
  }
  return out.trim();
}

}  // namespace gKestrelmoorGlobals1
