/*
 * Implements a string of raw bytes that carries an encoding tag. Lengths, positions and slices
 * count bytes, and ignoring case means folding the ASCII letters alone. The public methods count
 * positions from 1 and use 0 for "not found", while the helpers findBytes and replaceBytes count
 * from 0 and use npos, so the methods convert between the two. Slices and replacements hand the
 * source's tag on to their result; toQString is where the tag decides how the bytes are read.
 */
#include "platform/String.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace {

// Bytes from 128 up pass unchanged, so multibyte UTF-8 characters stay whole, and the locale plays
// no part.
unsigned char foldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

bool isTrimmable(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Byte position (0-based) of needle in haystack from `from`, or npos.
size_t findBytes(const std::string& haystack, const std::string& needle, size_t from, bool ignoreCase) {
  // An empty needle matches right at the start position; find and findExact turn that match into
  // 0.
  if (needle.empty()) return from <= haystack.size() ? from : std::string::npos;
  // Without this test the subtraction for `last` below would wrap around to a huge value.
  if (needle.size() > haystack.size()) return std::string::npos;
  if (!ignoreCase) return haystack.find(needle, from);
  const size_t last = haystack.size() - needle.size();
  for (size_t i = from; i <= last; ++i) {
    size_t k = 0;
    while (k < needle.size() &&
           foldAscii(static_cast<unsigned char>(haystack[i + k])) == foldAscii(static_cast<unsigned char>(needle[k])))
      ++k;
    if (k == needle.size()) return i;
  }
  return std::string::npos;
}

// The search goes on behind each match in the source text, so inserted text is not searched again:
// "a" replaced by "aa" in "aba" gives "aabaa".
std::string replaceBytes(const std::string& text, const std::string& from, const std::string& to, bool ignoreCase,
                         bool all) {
  // An empty pattern would match without moving `pos` on, and the loop would not end.
  if (from.empty()) return text;
  std::string out;
  size_t pos = 0;
  while (true) {
    size_t hit = findBytes(text, from, pos, ignoreCase);
    if (hit == std::string::npos) break;
    out.append(text, pos, hit - pos);
    out += to;
    pos = hit + from.size();
    if (!all) break;
  }
  out.append(text, pos, std::string::npos);
  return out;
}

}  // namespace

// toQString hands these names to QStringDecoder, so they must be names that Qt understands.
const char* TextEncodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::None:
      return "";
    case TextEncoding::UTF8:
      return "UTF-8";
    case TextEncoding::MacRoman:
      return "macintosh";
    case TextEncoding::Latin1:
      return "ISO-8859-1";
    case TextEncoding::ShiftJIS:
      return "Shift_JIS";
    case TextEncoding::EUCJP:
      return "EUC-JP";
    case TextEncoding::ISO2022JP:
      return "ISO-2022-JP";
  }
  return "";
}

// A null pointer gives an empty string, still tagged UTF-8.
String::String(const char* text) : bytes_(text ? text : ""), encoding_(TextEncoding::UTF8) {}
String::String(std::string_view text) : bytes_(text), encoding_(TextEncoding::UTF8) {}
String::String(const std::string& text) : bytes_(text), encoding_(TextEncoding::UTF8) {}
String::String(std::string&& text) : bytes_(std::move(text)), encoding_(TextEncoding::UTF8) {}

String String::FromBytes(std::string bytes) {
  String s;
  s.bytes_ = std::move(bytes);
  return s;
}

String String::FromBytes(const void* data, size_t length) {
  return FromBytes(std::string(static_cast<const char*>(data), length));
}

// The old tag is dropped with the old bytes, as it says nothing about the new ones.
void String::AssignBytes(std::string_view bytes) {
  bytes_.assign(bytes);
  encoding_ = TextEncoding::None;
}

String String::FromQString(const QString& text) { return String(text.toStdString()); }

String String::FromQByteArray(const QByteArray& bytes) { return FromBytes(bytes.toStdString()); }

String String::FromChar(unsigned char byte) {
  String s = FromBytes(std::string(1, static_cast<char>(byte)));
  // A byte below 128 is a complete UTF-8 character; a higher one alone is not, so it does not get
  // the tag.
  if (byte < 128) s.encoding_ = TextEncoding::UTF8;
  return s;
}

String String::FromInt(int64_t value) { return String(std::to_string(value)); }
String String::FromUInt(uint64_t value) { return String(std::to_string(value)); }

String String::FromDouble(double value) {
  if (std::isnan(value)) return String("NAN");
  if (std::isinf(value)) return String(value < 0 ? "-INF" : "INF");
  char buffer[64];
  // Without a precision, to_chars writes the shortest text that reads back as the same double,
  // with a point whatever the locale: 0.1 gives "0.1".
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return String(std::string_view(buffer, result.ptr - buffer));
}

// Changes the label only; the bytes are not converted.
String String::withEncoding(TextEncoding encoding) const {
  String s = *this;
  s.encoding_ = encoding;
  return s;
}

QString String::toQString() const {
  switch (encoding_) {
    case TextEncoding::UTF8:
      return QString::fromUtf8(bytes_.data(), len());
    case TextEncoding::Latin1:
      return QString::fromLatin1(bytes_.data(), len());
    // Untagged bytes are tried as UTF-8, and on an error the whole string is read as Latin-1,
    // which has a character for every byte. The bytes E9 20 are not valid UTF-8 and become "é" and
    // a space.
    case TextEncoding::None: {
      QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
      QString decoded = utf8.decode(QByteArrayView(bytes_.data(), len()));
      return utf8.hasError() ? QString::fromLatin1(bytes_.data(), len()) : decoded;
    }
    default: {
      QStringDecoder decoder(TextEncodingName(encoding_));
      // Which legacy encodings are known depends on the Qt build; an unknown one is read as
      // Latin-1 rather than lost.
      if (!decoder.isValid()) return QString::fromLatin1(bytes_.data(), len());
      return decoder.decode(QByteArrayView(bytes_.data(), len()));
    }
  }
}

QByteArray String::toQByteArray() const { return QByteArray(bytes_.data(), len()); }

// from_chars accepts neither leading blanks nor a plus, and no minus for an unsigned type, so
// these are handled by hand. Reading stops at the first non-digit: " -12px" gives -12. Without
// digits, or past the range of uint64_t, the magnitude stays 0.
int64_t String::toInt64() const {
  size_t i = 0;
  while (i < bytes_.size() && (bytes_[i] == ' ' || bytes_[i] == '\t')) ++i;
  bool negative = false;
  if (i < bytes_.size() && (bytes_[i] == '-' || bytes_[i] == '+')) negative = bytes_[i++] == '-';
  uint64_t magnitude = 0;
  std::from_chars(bytes_.data() + i, bytes_.data() + bytes_.size(), magnitude);
  return negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
}

// A minus is not skipped and from_chars refuses it here, so "-5" gives 0, as does a number too
// large for the type.
uint64_t String::toUInt64() const {
  size_t i = 0;
  while (i < bytes_.size() && (bytes_[i] == ' ' || bytes_[i] == '\t')) ++i;
  if (i < bytes_.size() && bytes_[i] == '+') ++i;
  uint64_t value = 0;
  std::from_chars(bytes_.data() + i, bytes_.data() + bytes_.size(), value);
  return value;
}

double String::toDouble() const {
  size_t i = 0;
  while (i < bytes_.size() && (bytes_[i] == ' ' || bytes_[i] == '\t')) ++i;
  // from_chars takes a minus itself but not a plus: "+1.5e3x" gives 1500.
  if (i < bytes_.size() && bytes_[i] == '+') ++i;
  double value = 0;
  std::from_chars(bytes_.data() + i, bytes_.data() + bytes_.size(), value);
  return value;
}

String String::Tagged(std::string bytes, TextEncoding encoding) {
  String s = FromBytes(std::move(bytes));
  s.encoding_ = encoding;
  return s;
}

String String::left(int64_t count) const {
  if (count <= 0) return Tagged("", encoding_);
  // substr stops at the end of the text, so a count beyond the length gives the whole string.
  return Tagged(bytes_.substr(0, static_cast<size_t>(count)), encoding_);
}

String String::right(int64_t count) const {
  if (count <= 0) return Tagged("", encoding_);
  // Also keeps the subtraction below from wrapping around when the count exceeds the length.
  if (count >= len()) return *this;
  return Tagged(bytes_.substr(bytes_.size() - static_cast<size_t>(count)), encoding_);
}

// The full length is always enough from any start; substr cuts off the excess.
String String::mid(int64_t start1) const { return mid(start1, len()); }

String String::mid(int64_t start1, int64_t count) const {
  // A start below 1 moves to 1 without shortening the count: mid(-2, 4) of "abcdef" gives "abcd".
  if (start1 < 1) start1 = 1;
  if (start1 > len() || count <= 0) return Tagged("", encoding_);
  return Tagged(bytes_.substr(static_cast<size_t>(start1 - 1), static_cast<size_t>(count)), encoding_);
}

// The 0-based hit becomes a 1-based position: "LO" in "Hello" is hit at offset 3 and gives 4. A
// start beyond the end gives 0.
int64_t String::find(const String& needle, int64_t start1) const {
  if (start1 < 1) start1 = 1;
  size_t hit = findBytes(bytes_, needle.bytes_, static_cast<size_t>(start1 - 1), true);
  return hit == std::string::npos || needle.empty() ? 0 : static_cast<int64_t>(hit) + 1;
}

int64_t String::findExact(const String& needle, int64_t start1) const {
  if (start1 < 1) start1 = 1;
  size_t hit = findBytes(bytes_, needle.bytes_, static_cast<size_t>(start1 - 1), false);
  return hit == std::string::npos || needle.empty() ? 0 : static_cast<int64_t>(hit) + 1;
}

// left returns fewer bytes than asked for when the string is too short, hence the length test as
// well.
bool String::startsWith(const String& prefix) const { return left(prefix.len()) == prefix && len() >= prefix.len(); }

bool String::endsWith(const String& suffix) const { return len() >= suffix.len() && right(suffix.len()) == suffix; }

String String::replaceAll(const String& from, const String& to) const {
  return Tagged(replaceBytes(bytes_, from.bytes_, to.bytes_, true, true), encoding_);
}

String String::replaceAllExact(const String& from, const String& to) const {
  return Tagged(replaceBytes(bytes_, from.bytes_, to.bytes_, false, true), encoding_);
}

// Replaces the first match only, ignoring ASCII case like replaceAll.
String String::replace(const String& from, const String& to) const {
  return Tagged(replaceBytes(bytes_, from.bytes_, to.bytes_, true, false), encoding_);
}

// Counts separators plus one, so a trailing separator adds an empty field: "a,b," has 3 fields at
// ",". An empty string has none.
int64_t String::countFields(const String& sep) const {
  if (bytes_.empty()) return 0;
  if (sep.empty()) return 1;
  int64_t count = 1;
  size_t pos = 0;
  while ((pos = findBytes(bytes_, sep.bytes_, pos, true)) != std::string::npos) {
    ++count;
    pos += sep.bytes_.size();
  }
  return count;
}

// Skips n1 - 1 separators, then takes the text up to the next one: for field 2 of "a,b,c" the
// start moves to 2, the end is 3, and the result is "b". A field past the last gives an empty
// string, just like a field that is empty. Each call scans from the beginning, so a loop over many
// fields repeats that work.
String String::nthField(const String& sep, int64_t n1) const {
  String empty = Tagged("", encoding_);
  if (n1 < 1) return empty;
  if (sep.empty()) return n1 == 1 ? *this : empty;
  size_t start = 0;
  for (int64_t field = 1; field < n1; ++field) {
    size_t hit = findBytes(bytes_, sep.bytes_, start, true);
    if (hit == std::string::npos) return empty;
    start = hit + sep.bytes_.size();
  }
  size_t end = findBytes(bytes_, sep.bytes_, start, true);
  // The last field has no separator behind it and runs to the end of the text.
  if (end == std::string::npos) end = bytes_.size();
  return Tagged(bytes_.substr(start, end - start), encoding_);
}

// In a string of blanks alone the first loop reaches the end and the second does not run, leaving
// an empty slice.
String String::trim() const {
  size_t first = 0;
  size_t end = bytes_.size();
  while (first < end && isTrimmable(bytes_[first])) ++first;
  while (end > first && isTrimmable(bytes_[end - 1])) --end;
  if (first == 0 && end == bytes_.size()) return *this;
  return Tagged(bytes_.substr(first, end - first), encoding_);
}

String String::ltrim() const {
  size_t i = 0;
  while (i < bytes_.size() && isTrimmable(bytes_[i])) ++i;
  return Tagged(bytes_.substr(i), encoding_);
}

String String::rtrim() const {
  size_t n = bytes_.size();
  while (n > 0 && isTrimmable(bytes_[n - 1])) --n;
  return Tagged(bytes_.substr(0, n), encoding_);
}

String String::lower() const {
  String s = *this;
  for (char& c : s.bytes_) c = static_cast<char>(foldAscii(static_cast<unsigned char>(c)));
  return s;
}

String String::upper() const {
  String s = *this;
  for (char& c : s.bytes_)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  return s;
}

// Bytes are compared unsigned after folding, so those from 128 up sort behind ASCII. When one
// string begins with the other, the shorter comes first: "AB" sorts before "abc". The tags are not
// looked at.
int String::compareIgnoringCase(const String& other) const {
  const size_t n = std::min(bytes_.size(), other.bytes_.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char a = foldAscii(static_cast<unsigned char>(bytes_[i]));
    unsigned char b = foldAscii(static_cast<unsigned char>(other.bytes_[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  return bytes_.size() == other.bytes_.size() ? 0 : (bytes_.size() < other.bytes_.size() ? -1 : 1);
}

// The result keeps the left side's tag; an untagged left side takes the right's.
String& String::operator+=(const String& other) {
  if (encoding_ == TextEncoding::None) encoding_ = other.encoding_;
  bytes_ += other.bytes_;
  return *this;
}

size_t StringCaseInsensitiveHash::operator()(const String& s) const {
  size_t hash = 1469598103934665603ull;
  for (char c : s.bytes()) {
    // Folding before mixing gives "Key" and "KEY" the same hash. A hash container needs that when
    // its equality ignores case, so this must fold exactly as compareIgnoringCase does.
    hash ^= foldAscii(static_cast<unsigned char>(c));
    hash *= 1099511628211ull;
  }
  return hash;
}

// Writes the bytes as they are, without converting by the tag.
std::ostream& operator<<(std::ostream& out, const String& s) { return out << s.bytes(); }
