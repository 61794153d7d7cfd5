/*
 * Runs a program in a forked child with its standard input and output on two pipes, so a test can
 * trade text lines with it. Requests go out through send(); line() and until() read the answers
 * through buffer_, which carries leftover bytes from one call to the next. A caller ends the input
 * with closeInput(), reads to "<eof>", then calls wait(). The destructor kills and reaps a child
 * not yet waited for.
 */
#pragma once

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace delvescan::testing {

// The scanner as a real child process talking through pipes, the way the
// application's shell drives it.
class ToolProcess {
 public:
  explicit ToolProcess(const std::string& program, std::vector<std::string> env = {}) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[1]);
      ::close(out[0]);
      // putenv keeps the pointer it is given, so these strings must live until execl has copied
      // the environment.
      for (auto& e : env) ::putenv(e.data());
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      // Reached only if execl fails; wait() then returns 32512 (127 << 8), the raw waitpid status.
      _exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
  }
  ~ToolProcess() {
    if (toChild_ >= 0) ::close(toChild_);
    if (fromChild_ >= 0) ::close(fromChild_);
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  void send(const std::string& line) {
    std::string s = line + "\n";
    if (::write(toChild_, s.data(), s.size()) != static_cast<ssize_t>(s.size())) throw std::runtime_error("write");
  }
  void closeInput() {
    ::close(toChild_);
    // Keeps the destructor from closing the same descriptor number twice.
    toChild_ = -1;
  }

  // The next output line, or "<eof>" / "<timeout>".
  std::string line(int timeoutMs = 30000) {
    for (;;) {
      auto nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string l = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return l;
      }
      pollfd p{fromChild_, POLLIN, 0};
      if (::poll(&p, 1, timeoutMs) <= 0) return "<timeout>";
      char buf[65536];
      ssize_t n = ::read(fromChild_, buf, sizeof buf);
      if (n <= 0) return "<eof>";
      buffer_.append(buf, static_cast<size_t>(n));
    }
  }

  // Lines up to and including the first that begins with `prefix`.
  std::vector<std::string> until(const std::string& prefix, int timeoutMs = 60000) {
    std::vector<std::string> lines;
    for (;;) {
      lines.push_back(line(timeoutMs));
      if (lines.back().rfind(prefix, 0) == 0 || lines.back() == "<eof>" || lines.back() == "<timeout>") return lines;
    }
  }

  // Exit status after the output ended.
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // A reaped pid can be reused, so the destructor must no longer signal it.
    exited_ = true;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int toChild_ = -1, fromChild_ = -1;
  bool exited_ = false;
  std::string buffer_;
};

}  // namespace delvescan::testing
