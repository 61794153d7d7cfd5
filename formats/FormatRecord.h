#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/String.h"

// The record of a format learnt from example files: CR-ended lines that the
// scanner reads from the custom-format file.
//
//   filetype:
//   name:<name>
//   type:<Mac type>          when the first example has one (4 printable characters)
//   creator:<Mac creator>    when the first example has one (4 printable characters)
//   ext:<extension>          when the first example has one
//   max:2048
//   app:Brackenmoor
//   idtype: idfrom:<offset> id:<bytes>      per start identifier
//   idlast: idextra:<extra>                 per end identifier, three lines
//   <TAB><TAB>idto:-1
//   <TAB><TAB>id:<bytes>
//   (empty line)
namespace FormatRecord {

struct StartIdentifier {
  int32_t offset = 0;
  String bytes;
};

struct EndIdentifier {
  int32_t extra = 0;
  String bytes;
};

// What the pattern tool found, in the order it reported it.
struct Identifiers {
  std::vector<StartIdentifier> starts;
  std::vector<EndIdentifier> ends;
  bool empty() const { return starts.empty() && ends.empty(); }
  void clear() { *this = Identifiers(); }
};

// What the record takes from the first example file. A Mac code goes into
// the record only as four printable characters: four NUL bytes (a file with
// none), an empty code or anything else leaves its line out.
struct ExampleFacts {
  String macType;
  String macCreator;
  String extension;
};

// The one check of every value a record takes from an example file or the
// pattern tool: a value fills the rest of its line (a name, an extension) or
// one blank-separated token of it (an identifier's bytes). None may hold a
// line end or another control character; a token holds no blank either.
enum class Field { Line, Token };
bool Fits(const String& value, Field field);

// A format's name names the folder its found files are salvaged into, and
// its extension ends their names ("File<n>.<extension>", n of up to 20
// digits): each must fit in a file name, 255 bytes, besides fitting its line.
inline constexpr size_t kLongestName = 255;
inline constexpr size_t kLongestExtension = 230;
bool NameFits(const String& name);
bool ExtensionFits(const String& extension);

// The record; "" when there is no identifier to find the format by (an
// identifier whose bytes do not fit is left out) or the name does not fit
// (NameFits). An extension that does not fit (ExtensionFits) is left out.
String Text(const String& name, const ExampleFacts& facts, const Identifiers& identifiers);

// A record as the custom-format lists keep it: the name (tagged UTF-8), and
// the lines after the name line with the record's closing empty line gone.
struct Stored {
  String name;
  String definition;
};
Stored Split(const String& record);

}  // namespace FormatRecord
