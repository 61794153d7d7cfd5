#pragma once

#include <optional>
#include <string>
#include <string_view>

// File names made from what a recovered file says about itself. That text is
// untrusted: the name never holds "/", NUL or control characters (nor the
// invisible marks that reverse or hide text), never begins or ends with a
// blank or ".", is valid UTF-8, is at most 255 bytes with room kept for a
// " (n)" number, and is never "", "." or "..". The file's extension is kept.
namespace SafeName {

inline constexpr size_t kMaxNameBytes = 255;

// The cleaned stem ("" when nothing usable is left).
std::string CleanStem(std::string_view proposed);

// stem + "." + extension (stem alone for an empty extension), cleaned and cut
// to fit; nullopt when nothing usable is left.
std::optional<std::string> FileName(std::string_view proposed, std::string_view extension);

// The n-th alternative of a name: "stem (n).ext" (n from 2), still within
// the length limit.
std::string Numbered(const std::string& name, int n);

// The extension of a file name: the text after its last "." when the name
// holds one that is neither its first nor its last byte; "" otherwise.
std::string ExtensionOf(std::string_view name);

}  // namespace SafeName
