#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Text helpers for the parts that do without Qt (tools, host stand-ins).
// Views point into the caller's text, so the text must outlive them: the
// overloads for temporary strings are deleted to catch that at compile time.
namespace base {

// Without leading and trailing blanks, tabs, CRs and LFs.
std::string_view Trim(std::string_view text);
std::string_view Trim(std::string&& text) = delete;
inline std::string_view Trim(const char* text) { return Trim(std::string_view(text)); }

// The pieces between separators; a text without one is one piece, an empty
// text one empty piece.
std::vector<std::string_view> Split(std::string_view text, char separator);
std::vector<std::string_view> Split(std::string&& text, char separator) = delete;
inline std::vector<std::string_view> Split(const char* text, char separator) {
  return Split(std::string_view(text), separator);
}

// A buffer read from its front, the first `taken` bytes already used: they
// leave all at once when everything is used, or once at least `compactAt` of
// them have gathered, so many small takes move the rest only now and then.
void DropTakenFront(std::string& buffer, size_t& taken, size_t compactAt);

inline bool StartsWith(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }
inline bool EndsWith(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }

// A decimal number that fills the whole text (blanks around it allowed);
// nullopt for anything else, a sign on an unsigned number and overflow included.
std::optional<uint64_t> ParseU64(std::string_view text);
std::optional<int64_t> ParseI64(std::string_view text);

}  // namespace base
