#pragma once

#include <optional>
#include <string>
#include <string_view>

// What may be written to a terminal as a line. A control character is acted
// on before any program reads it as text: the terminal erases the line on
// Ctrl-U, interrupts on Ctrl-C, ends the input on Ctrl-D, and bash runs what
// follows a line end as a command of its own. Text that goes to a tool as
// input must therefore hold none, whatever quoting it had.
namespace TerminalLine {

// The first control character in text (below 0x20, or 0x7F); none when the
// text holds none.
std::optional<unsigned char> ControlCharacterIn(std::string_view text);

// The character as a person reads it: "a line break (character 10)",
// "Ctrl-U (character 21)", "Delete (character 127)".
std::string NameOf(unsigned char c);

// Why text may not go to a terminal line as it stands; "" when it may. Line
// ends are allowed only where allowLineEnds is true, and then only LF, each
// ending one line of the text.
std::string Refusal(std::string_view text, bool allowLineEnds);

}  // namespace TerminalLine
