#pragma once

#include <optional>
#include <string>
#include <string_view>

// Line input and output of the command-line tools.
//
// The tools share their terminal with the shell that started them, so input is
// read one byte at a time: nothing past the end of the current line ever leaves
// the descriptor, and the shell still gets what follows. Output lines go out in
// one write(2) each, so every line is flushed as soon as it is complete.
namespace toolio {

class LineReader {
 public:
  explicit LineReader(int fd = 0) : fd_(fd) {}

  // The next line without its line end, or nullopt at end of input. A line ends
  // at CR or LF; an LF that directly follows a CR belongs to that line end.
  // Character 3 (the terminal's interrupt character, seen here when the
  // terminal does not turn it into a signal) ends the process like SIGINT.
  // A last line without a line end is returned as a line.
  std::optional<std::string> next();

 private:
  int fd_;
  bool afterCR_ = false;
};

// Writes text and "\n" in one go. Returns false when the output is gone.
bool WriteLine(std::string_view text, int fd = 1);

}  // namespace toolio
