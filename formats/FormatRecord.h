#pragma once

#include <cstdint>
#include <vector>

#include "platform/String.h"

// The record of a format learnt from example files: CR-ended lines that the
// scanner reads from the custom-format file.
//
//   filetype:
//   name:<name>
//   type:<Mac type>          when the first example has one
//   creator:<Mac creator>    when the first example has one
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

// What the record takes from the first example file. A Mac code of four NUL
// bytes (or none at all) means the file has none.
struct ExampleFacts {
  String macType;
  String macCreator;
  String extension;
};

// The record; "" when there is no identifier to find the format by.
String Text(const String& name, const ExampleFacts& facts, const Identifiers& identifiers);

// A record as the custom-format lists keep it: the name (tagged UTF-8), and
// the lines after the name line with the record's closing empty line gone.
struct Stored {
  String name;
  String definition;
};
Stored Split(const String& record);

}  // namespace FormatRecord
