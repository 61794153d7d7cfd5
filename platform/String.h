#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/TextEncoding.h"

class QString;
class QByteArray;

// A sequence of bytes with a text-encoding tag.
//
// Lengths, cuts and positions count bytes, never characters; positions are
// 1-based as the application's routines expect, and 0 means "not found".
// Tagging never changes a byte.
//
// Comparison ignores case. Case folding maps only the ASCII letters A-Z onto
// a-z; every other byte (control bytes, and each byte of a multi-byte UTF-8
// character) must match exactly. That keeps comparison a pure byte operation,
// independent of the locale and of the tag, so raw binary strings compare
// sanely too.
class String {
 public:
  String() = default;
  // Literals and std::string values are the system's own texts: tagged UTF-8.
  String(const char* text);
  String(std::string_view text);
  String(const std::string& text);
  String(std::string&& text);

  // Raw bytes with no tag.
  static String FromBytes(std::string bytes);
  static String FromBytes(const void* data, size_t length);
  // Replaces the bytes with raw ones (no tag), in the room already held:
  // a string reused for line after line allocates only for a longer one.
  void AssignBytes(std::string_view bytes);
  static String FromQString(const QString& text);
  static String FromQByteArray(const QByteArray& bytes);
  static String FromChar(unsigned char byte);  // one byte, like Chr(n)

  // Numbers travel as decimal text.
  static String FromInt(int64_t value);
  static String FromUInt(uint64_t value);
  static String FromDouble(double value);  // shortest form that reads back exactly

  const std::string& bytes() const { return bytes_; }
  const char* data() const { return bytes_.data(); }
  TextEncoding encoding() const { return encoding_; }
  String withEncoding(TextEncoding encoding) const;  // same bytes, new tag

  QString toQString() const;  // decoded by its tag (no tag: UTF-8, then Latin-1)
  QByteArray toQByteArray() const;
  std::string toStdString() const { return bytes_; }

  // Decimal text to numbers: leading blanks skipped, reading stops at the
  // first character that does not belong; no digits gives 0.
  int64_t toInt64() const;
  uint64_t toUInt64() const;
  double toDouble() const;

  // Length in bytes and byte access (0-based for operator[]).
  int64_t len() const { return static_cast<int64_t>(bytes_.size()); }
  bool empty() const { return bytes_.empty(); }
  unsigned char at(int64_t index0) const { return static_cast<unsigned char>(bytes_[index0]); }
  unsigned char asc() const { return bytes_.empty() ? 0 : at(0); }

  String left(int64_t count) const;
  String right(int64_t count) const;
  String mid(int64_t start1) const;
  String mid(int64_t start1, int64_t count) const;

  // 1-based position of needle at or after start1; 0 when absent.
  int64_t find(const String& needle, int64_t start1 = 1) const;       // ignoring case
  int64_t findExact(const String& needle, int64_t start1 = 1) const;  // byte for byte
  bool contains(const String& needle) const { return find(needle) > 0; }
  bool startsWith(const String& prefix) const;  // ignoring case
  bool endsWith(const String& suffix) const;    // ignoring case

  String replaceAll(const String& from, const String& to) const;       // ignoring case
  String replaceAllExact(const String& from, const String& to) const;  // byte for byte
  String replace(const String& from, const String& to) const;          // first only, ignoring case

  // Fields separated by sep, numbered from 1; a missing field is "".
  int64_t countFields(const String& sep) const;
  String nthField(const String& sep, int64_t n1) const;

  String trim() const;  // blanks, tabs, CR and LF off both ends
  String ltrim() const;
  String rtrim() const;
  String lower() const;  // ASCII letters only
  String upper() const;

  bool equalsExactly(const String& other) const { return bytes_ == other.bytes_; }
  int compareIgnoringCase(const String& other) const;  // <0, 0, >0

  String& operator+=(const String& other);
  friend String operator+(String a, const String& b) { return a += b; }

  friend bool operator==(const String& a, const String& b) { return a.compareIgnoringCase(b) == 0; }
  friend std::weak_ordering operator<=>(const String& a, const String& b) {
    int c = a.compareIgnoringCase(b);
    return c < 0 ? std::weak_ordering::less : c > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent;
  }

 private:
  // The bytes with the given tag, in one move.
  static String Tagged(std::string bytes, TextEncoding encoding);

  std::string bytes_;
  TextEncoding encoding_ = TextEncoding::None;
};

// The same key for strings that compare equal, for hashed look-ups.
struct StringCaseInsensitiveHash {
  size_t operator()(const String& s) const;
};

std::ostream& operator<<(std::ostream& out, const String& s);
