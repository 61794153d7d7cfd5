#include "tools/common/LineIO.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace toolio {

namespace {

[[noreturn]] void dieAsInterrupted() {
  std::signal(SIGINT, SIG_DFL);
  std::raise(SIGINT);
  _exit(128 + SIGINT);
}

}  // namespace

std::optional<std::string> LineReader::next() {
  std::string line;
  bool any = false;
  for (;;) {
    char c;
    ssize_t n = ::read(fd_, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      afterCR_ = false;
      if (any) return line;
      return std::nullopt;
    }
    if (c == '\x03') dieAsInterrupted();
    if (c == '\n' && afterCR_ && !any) {
      afterCR_ = false;
      continue;
    }
    afterCR_ = false;
    if (c == '\r' || c == '\n') {
      afterCR_ = c == '\r';
      return line;
    }
    line.push_back(c);
    any = true;
  }
}

bool WriteLine(std::string_view text, int fd) {
  std::string out;
  out.reserve(text.size() + 1);
  out.append(text);
  out.push_back('\n');
  const char* p = out.data();
  size_t left = out.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace toolio
