/*
 * Finds the first control character in a text and words a refusal naming it, with one shared test
 * for both.
 */
#include "platform/TerminalLine.h"

namespace TerminalLine {

namespace {

// Taking the byte as unsigned lets UTF-8 bytes, 0x80 and up, pass.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

std::optional<unsigned char> ControlCharacterIn(std::string_view text) {
  for (unsigned char c : text)
    if (IsControl(c)) return c;
  return std::nullopt;
}

std::string NameOf(unsigned char c) {
  const std::string number = " (character " + std::to_string(static_cast<int>(c)) + ")";
  switch (c) {
    case '\t':
      return "a tab" + number;
    case '\n':
      return "a line break" + number;
    case '\r':
      return "a carriage return" + number;
    case 0x1B:
      return "Escape" + number;
    case 0x7F:
      return "Delete" + number;
    default:
      // '@' is 64, so 21 gives 85, the letter U; this works only for c below 0x20.
      return "Ctrl-" + std::string(1, static_cast<char>('@' + c)) + number;
  }
}

std::string Refusal(std::string_view text, bool allowLineEnds) {
  for (unsigned char c : text) {
    // A carriage return is refused even when line ends are allowed.
    if (!IsControl(c) || (allowLineEnds && c == '\n')) continue;
    return "the line holds a control character, " + NameOf(c) + ", which the terminal would act on";
  }
  return std::string();
}

}  // namespace TerminalLine
