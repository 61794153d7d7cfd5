#pragma once

#include "tests/support/TempFolder.h"

// Running the command-line tools from tests: a whole run with its output
// lines, or an interactive session over pipes or a pseudo-terminal. Header
// only and without Qt, so every tool's test program can include it.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tooltest {

inline std::string ToolPath(const std::string& name) {
  const char* dir = std::getenv("LQ_RESOURCES_DIR");
  return std::string(dir ? dir : ".") + "/" + name;
}

inline std::string Sh(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// One running tool. Output is cut into lines at CR or LF (empty lines dropped,
// as the application's shell drops them).
class Session {
 public:
  enum class Mode { Pipes, Terminal };

  Session(const std::string& path, const std::vector<std::string>& args = {}, Mode mode = Mode::Pipes,
          const std::vector<std::string>& env = {}) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (mode == Mode::Terminal) {
      int master = -1;
      pid_ = forkpty(&master, nullptr, nullptr, nullptr);
      if (pid_ == 0) {
        for (auto& e : env) putenv(const_cast<char*>(e.c_str()));
        execv(path.c_str(), argv.data());
        _exit(127);
      }
      // Keep our own answers out of the output; set from this side, so it
      // holds before anything is written.
      struct termios t;
      tcgetattr(master, &t);
      t.c_lflag &= ~ECHO;
      tcsetattr(master, TCSANOW, &t);
      in_ = out_ = master;
    } else {
      int toChild[2], fromChild[2];
      if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) return;
      // posix_spawn, not fork: a test may hold large images in memory.
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
      posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
      posix_spawn_file_actions_adddup2(&actions, fromChild[1], 2);
      std::vector<char*> envp;  // the first of two equal names wins
      for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
      for (char** e = environ; *e; ++e) envp.push_back(*e);
      envp.push_back(nullptr);
      if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
      posix_spawn_file_actions_destroy(&actions);
      close(toChild[0]);
      close(fromChild[1]);
      in_ = toChild[1];
      out_ = fromChild[0];
    }
  }

  ~Session() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    closeInput();
    if (out_ >= 0) close(out_);
  }

  void send(const std::string& text) {
    if (in_ >= 0) (void)!write(in_, text.data(), text.size());
  }
  void sendLine(const std::string& line) { send(line + "\n"); }
  void closeInput() {
    if (in_ >= 0 && in_ != out_) close(in_);
    if (in_ != out_) in_ = -1;
  }

  // The next output line, or nullopt on end of output or timeout.
  std::optional<std::string> line(int timeoutMs = 20000) {
    std::string got;
    if (read(timeoutMs, got) != Read::Line) return std::nullopt;
    return got;
  }

  // The next output line, "<eof>" at the end of output or "<timeout>": for
  // following a conversation line by line.
  std::string next(int timeoutMs = 20000) {
    std::string got;
    switch (read(timeoutMs, got)) {
      case Read::Line:
        return got;
      case Read::End:
        return "<eof>";
      case Read::Timeout:
        break;
    }
    return "<timeout>";
  }

  // Lines up to and including the first that begins with prefix, or up to
  // the end of output or the timeout.
  std::vector<std::string> until(const std::string& prefix, int timeoutMs = 60000) {
    std::vector<std::string> lines;
    std::string got;
    while (read(timeoutMs, got) == Read::Line) {
      lines.push_back(got);
      if (got.rfind(prefix, 0) == 0) break;
    }
    return lines;
  }

  // Every remaining line until the output ends.
  std::vector<std::string> rest(int timeoutMs = 60000) {
    std::vector<std::string> lines;
    while (auto l = line(timeoutMs)) lines.push_back(*l);
    return lines;
  }

  // The raw wait status, or nullopt when the tool is still running after the timeout.
  std::optional<int> wait(int timeoutMs = 20000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        exited_ = true;
        return status;
      }
      usleep(5000);
    }
    return std::nullopt;
  }

 private:
  enum class Read { Line, End, Timeout };

  Read read(int timeoutMs, std::string& got) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      size_t at;
      while ((at = buffer_.find_first_of("\r\n")) != std::string::npos) {
        got = buffer_.substr(0, at);
        buffer_.erase(0, at + 1);
        if (!got.empty()) return Read::Line;
      }
      if (eof_) {
        if (buffer_.empty()) return Read::End;
        got.clear();
        got.swap(buffer_);
        return Read::Line;
      }
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
      if (left <= 0) return Read::Timeout;
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) continue;
      char buf[65536];
      ssize_t n = ::read(out_, buf, sizeof buf);
      if (n <= 0) {
        eof_ = true;
      } else {
        buffer_.append(buf, static_cast<size_t>(n));
      }
    }
  }

  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  bool eof_ = false, exited_ = false;
  std::string buffer_;
};

struct RunResult {
  int status = -1;
  std::vector<std::string> lines;
};

inline RunResult RunTool(const std::string& path, const std::vector<std::string>& args = {},
                         const std::string& input = "") {
  Session s(path, args);
  if (!input.empty()) s.send(input);
  s.closeInput();
  RunResult r;
  r.lines = s.rest();
  r.status = s.wait().value_or(-1);
  return r;
}

// A whole run with standard output and error going into a file, and the
// tool's peak resident memory (for checks of what a tool holds, not of speed).
struct MeasuredRun {
  int status = -1;
  long peakKiB = 0;
};

inline MeasuredRun RunIntoFile(const std::string& path, const std::vector<std::string>& args,
                               const std::string& outputFile) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  MeasuredRun run;
  pid_t pid = -1;
  if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    struct rusage usage {};
    if (wait4(pid, &run.status, 0, &usage) == pid) run.peakKiB = usage.ru_maxrss;
  }
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

using TempDir = testsupport::TempFolder;

}  // namespace tooltest
