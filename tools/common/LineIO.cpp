/*
 * Assembles input lines byte by byte and writes text out completely, working directly on file
 * descriptors. LineReader::next takes characters from held_ and calls fill only when that is used
 * up, so what remains of one read serves the following calls. One reader should therefore stay
 * with its descriptor for as long as lines are wanted.
 */
#include "tools/common/LineIO.h"

#include <cerrno>
#include <csignal>
#include <termios.h>
#include <unistd.h>

namespace toolio {

namespace {

[[noreturn]] void dieAsInterrupted() {
  // The default action is restored so that the raised signal ends the process and the parent sees
  // a death by SIGINT. The _exit covers a signal that does not take effect, for instance because
  // it is blocked.
  std::signal(SIGINT, SIG_DFL);
  std::raise(SIGINT);
  _exit(128 + SIGINT);
}

}  // namespace

std::string DroppedLineText(uint64_t lineBytes) {
  return "an input line of " + std::to_string(lineBytes) + " bytes was dropped (lines are limited to " +
         std::to_string(kMaxLineBytes) + " bytes)";
}

LineReader::LineReader(int fd, DropReport onDropped)
    : fd_(fd), terminal_(::isatty(fd) == 1), onDropped_(std::move(onDropped)) {}

bool LineReader::fill() {
  // A canonical terminal's read ends at its line end (a line there is at
  // most 4095 bytes and its end); its mode is asked each time, since another
  // program on the terminal may change it.
  termios mode{};
  const bool wholeLines = terminal_ && ::tcgetattr(fd_, &mode) == 0 && (mode.c_lflag & ICANON);
  held_.resize(wholeLines ? 4096 : 1);
  taken_ = 0;
  for (;;) {
    ssize_t n = ::read(fd_, held_.data(), held_.size());
    if (n < 0 && errno == EINTR) continue;
    // A read error other than EINTR empties held_ just as end of input does, so next cannot tell
    // the two apart.
    held_.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return n > 0;
  }
}

void LineReader::dropped(uint64_t lineBytes) {
  if (onDropped_) {
    onDropped_(lineBytes);
  } else {
    WriteLine(DroppedLineText(lineBytes), 2);
  }
}

std::optional<std::string> LineReader::next() {
  std::string line;
  uint64_t length = 0;  // of the line so far, kept or not
  for (;;) {
    if (taken_ == held_.size() && !fill()) {
      afterCR_ = false;
      if (length > kMaxLineBytes) {
        dropped(length);
        return std::nullopt;
      }
      if (length > 0) return line;
      return std::nullopt;
    }
    const char c = held_[taken_++];
    if (c == '\x03') dieAsInterrupted();
    // The LF of a CRLF is skipped on the call after the CR, because waiting for it at once could
    // block. For "a\r\nb" the first call returns "a" and the second drops the LF and builds "b".
    if (c == '\n' && afterCR_ && length == 0) {
      afterCR_ = false;
      continue;
    }
    afterCR_ = false;
    if (c == '\r' || c == '\n') {
      afterCR_ = c == '\r';
      if (length <= kMaxLineBytes) return line;
      dropped(length);
      line.clear();
      length = 0;
      continue;
    }
    // Counting goes on past the limit so that the report gives the full length, though the text is
    // released at the first byte too many.
    if (++length <= kMaxLineBytes) {
      line.push_back(c);
    } else if (!line.empty()) {
      std::string().swap(line);  // let the memory go
    }
  }
}

bool WriteLine(std::string_view text, int fd) {
  std::string out;
  out.reserve(text.size() + 1);
  out.append(text);
  out.push_back('\n');
  return WriteAll(out, fd);
}

bool WriteAll(std::string_view text, int fd) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as failure, which keeps the loop from spinning.
    if (n <= 0) return false;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace toolio
