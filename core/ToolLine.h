#pragma once

#include <cstdint>
#include <string_view>

#include "platform/String.h"

// The one reading of the command-line tools' output lines: fields separated
// by commas, a field's number, and the tag a line begins with. Shared by the
// scan, the preview, the salvage and the format manager.
//
// Field n (counted from 1) is the text between comma n - 1 and comma n; the
// last field runs to the end of the line, and a field past it is empty. A
// field's number is its leading decimal digits after any blanks, 0 when it
// begins with none (a number too large for 64 bits stays at the largest one). Field texts are
// compared ignoring the case of ASCII letters; a line's tag is compared byte
// for byte.
namespace ToolLine {

std::string_view Field(std::string_view line, int n);
uint64_t Number(std::string_view text);
uint64_t FieldNumber(std::string_view line, int n);
bool FieldIs(std::string_view line, int n, std::string_view text);
bool BeginsWith(std::string_view line, std::string_view tag);
bool EndsWith(std::string_view line, std::string_view tag);
// Everything after comma number count; empty when the line has fewer.
std::string_view AfterComma(std::string_view line, int count);
bool EqualIgnoringCase(std::string_view a, std::string_view b);

inline std::string_view View(const String& text) { return text.bytes(); }

}  // namespace ToolLine
