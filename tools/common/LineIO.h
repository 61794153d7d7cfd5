#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Line input and output of the command-line tools.
//
// The tools share their terminal with the shell that started them, so nothing
// past the end of the current line may leave the descriptor: the shell still
// gets what follows. A terminal in canonical mode hands out at most one line a
// read, so there a line is one read; anything else is read a byte at a time. Output lines go out in
// one write(2) each, so every line is flushed as soon as it is complete.
namespace toolio {

// Longer than any line of the tools' protocols (paths, argument lines).
inline constexpr uint64_t kMaxLineBytes = 64 * 1024;

// The tools' words for a dropped line, after their own line prefix.
std::string DroppedLineText(uint64_t lineBytes);

class LineReader {
 public:
  // Called with the length of every line dropped for being over kMaxLineBytes;
  // without one, the drop is reported on standard error.
  using DropReport = std::function<void(uint64_t lineBytes)>;

  explicit LineReader(int fd = 0, DropReport onDropped = {});

  // The next line without its line end, or nullopt at end of input. A line ends
  // at CR or LF; an LF that directly follows a CR belongs to that line end.
  // A line over kMaxLineBytes is read to its end, reported and dropped; it is
  // never held whole. Character 3 (the terminal's interrupt character, seen
  // here when the terminal does not turn it into a signal) ends the process
  // like SIGINT. A last line without a line end is returned as a line.
  std::optional<std::string> next();

 private:
  void dropped(uint64_t lineBytes);
  // Reads more input into held_; false at end of input.
  bool fill();

  int fd_;
  bool terminal_;
  DropReport onDropped_;
  bool afterCR_ = false;
  std::string held_;  // read but not yet taken (the rest of a terminal's line)
  size_t taken_ = 0;
};

// Writes text and "\n" in one go. Returns false when the output is gone.
bool WriteLine(std::string_view text, int fd = 1);

// Writes every byte of text (a piece of a line too long to build whole).
// Returns false when the output is gone.
bool WriteAll(std::string_view text, int fd = 1);

}  // namespace toolio
