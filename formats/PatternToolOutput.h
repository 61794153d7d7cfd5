#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/String.h"

// Reading the pattern tool's output: "Sigsmith,progress,<percent>",
// "Sigsmith,SOFIdentifier,<length>,<offset>,<examples>,<bytes>" and
// "Sigsmith,EOFIdentifier,<length>,<extra>,<examples>,<bytes>"; every other
// line is the tool's own business.
namespace PatternToolOutput {

// Cuts output that arrives in pieces into lines ending at CR or LF, holding
// back the unfinished last one until its end arrives (or the run ends).
class LineCutter {
 public:
  std::vector<String> Take(const String& data);
  // The unfinished line, given up at the end of a run ("" when none).
  String TakeRest();

 private:
  std::string pending_;
};

enum class Kind { Progress, Start, End, Other };

struct Line {
  Kind kind = Kind::Other;
  int32_t number = 0;  // percent, start offset or end extra
  String bytes;        // an identifier's bytes text (field 6, as printed)
};

Line Read(const String& line);

// A field's number: an optional "-" and the leading decimal digits (0 when
// there are none), held to the range of 32 bits.
int32_t Int32Of(std::string_view field);

}  // namespace PatternToolOutput
