#include "tools/titlewright/BoundedCall.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace BoundedCall {

namespace {

// The sanitizers slow the work several times over: the deadline grows with
// them.
constexpr int kTimeScale = kLimitsMemory ? 1 : 6;

void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// One child doing the work. stalled: it ran out of time having used the
// processor for less than a twentieth of it (a busy machine still gives a
// working child more), so it was waiting, not working.
struct Attempt {
  Result result;
  bool stalled = false;
};

Attempt RunOnce(const std::function<std::optional<std::string>()>& work, const Bounds& bounds) {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return {};
  const auto started = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipe[0]);
    ::close(pipe[1]);
    return {};
  }
  if (child == 0) {
    ::close(pipe[0]);
    if (kLimitsMemory) {
      rlimit memory{bounds.memoryBytes, bounds.memoryBytes};
      ::setrlimit(RLIMIT_AS, &memory);
    }
    // "V" and the value, or "N" for none; nothing when the work failed.
    std::string answer;
    try {
      auto value = work();
      answer = value ? "V" + *value : "N";
    } catch (...) {
    }
    WriteAll(pipe[1], answer);
    ::_exit(0);
  }
  ::close(pipe[1]);
  const auto deadline = started + bounds.time * kTimeScale;
  std::string answer;
  bool ended = false;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{pipe[0], POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[4096];
    ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended = true;
      break;
    }
    answer.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipe[0]);
  if (!ended) ::kill(child, SIGKILL);
  int status = 0;
  rusage used{};
  while (::wait4(child, &status, 0, &used) < 0 && errno == EINTR) {
  }
  Attempt attempt;
  Result& result = attempt.result;
  result.withinBounds = ended && WIFEXITED(status) && WEXITSTATUS(status) == 0 && !answer.empty();
  if (result.withinBounds && answer[0] == 'V') result.value = answer.substr(1);
  const auto cpu = std::chrono::seconds(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                   std::chrono::microseconds(used.ru_utime.tv_usec + used.ru_stime.tv_usec);
  attempt.stalled = !ended && cpu * 20 < std::chrono::steady_clock::now() - started;
  return attempt;
}

}  // namespace

Result Run(const std::function<std::optional<std::string>()>& work, const Bounds& bounds) {
  // A child forked while another thread of this process held a lock (the
  // sanitizers' allocator takes no care of that) can wait on it for ever: a
  // child that ran out of time without working gets one more go.
  Attempt attempt = RunOnce(work, bounds);
  if (attempt.stalled) attempt = RunOnce(work, bounds);
  return attempt.result;
}

}  // namespace BoundedCall
