#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/String.h"

// The plain text of the custom-format file and the two parallel lists it is
// read into: for each format, "filetype:" CR "name:" + name + CR + definition
// + CR, one after the other, nothing before, between or after.
namespace CustomFormatText {

struct Lists {
  std::vector<String> names;
  std::vector<String> definitions;
};

// The text for the lists. An empty name is written as "Unknown"; CR, LF and
// NUL in a name become "." so a name can never end its entry early.
std::string Compose(const std::vector<String>& names, const std::vector<String>& definitions);

// The lists in a text: NUL bytes dropped, runs of CRs in a definition made
// one CR, every byte of a name below 32 or above 127 made ".", and of two
// entries with equal definitions only the later kept (at its own place in
// the order). nullopt when the text is not one of ours: something stands
// before its first entry (an empty text is an empty list).
std::optional<Lists> Read(std::string_view plain);

}  // namespace CustomFormatText
