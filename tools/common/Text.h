#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Small text helpers shared by the tools' line parsers.
namespace toolio {

// Without leading and trailing blanks, tabs, CRs and LFs.
std::string_view Trim(std::string_view text);

// A decimal number that fills the whole text (after trimming); nullopt for
// anything else, including overflow.
std::optional<uint64_t> ParseU64(std::string_view text);
std::optional<int64_t> ParseI64(std::string_view text);

// Fields between commas, counted from 0; a text without commas is one field.
std::vector<std::string_view> SplitFields(std::string_view text, char separator = ',');

// Twenty decimal digits, zero-padded (the free-space map's fixed-width fields).
std::string Digits20(uint64_t value);

}  // namespace toolio
