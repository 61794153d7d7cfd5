#include "platform/ShellCommand.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "platform/Background.h"
#include "platform/ChildProcess.h"
#include "platform/Thread.h"

namespace {

// Reads what is there without blocking; false at end of file.
bool drain(int fd, std::string& into) {
  char chunk[65536];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n > 0) {
      into.append(chunk, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && errno == EAGAIN;
  }
}

// Ends the child's whole process group and reaps the child. One stuck in
// the kernel (a dead network mount) may not die at once: it is reaped
// later, off this thread, so the caller goes on.
void stopGroup(pid_t pid) {
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::thread([pid] {
    int ignored = 0;
    while (waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace

ShellCommand::Outcome ShellCommand::Run(const String& commandLine, int timeoutMs) {
  return Run(commandLine, timeoutMs, ChildEnvironment());
}

ShellCommand::Outcome ShellCommand::Run(const String& commandLine, int timeoutMs,
                                        const std::vector<std::string>& environment) {
  Outcome outcome;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return outcome;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);

  // The child starts with every signal at its default and none blocked,
  // whatever the application did with its own.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  // A process group of its own, so a time-out ends every process it started.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

  std::vector<std::string> env = environment;
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string command = commandLine.bytes();
  char bash[] = "bash";
  char dashC[] = "-c";
  char* argv[] = {bash, dashC, command.data(), nullptr};

  pid_t pid = -1;
  int spawnError = posix_spawn(&pid, "/bin/bash", &actions, &attributes, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(pipeFds[1]);
  if (spawnError != 0) {
    close(pipeFds[0]);
    outcome.exitCode = 127;
    return outcome;
  }

  fcntl(pipeFds[0], F_SETFL, fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK);
  int exitFd = OpenProcessDescriptor(pid);
  std::string raw;
  int status = 0;
  bool exited = false;
  bool open = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!exited) {
    const long long left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      outcome.timedOut = true;
      break;
    }
    pollfd fds[2];
    nfds_t count = 0;
    int pipeIndex = -1;
    if (open) {
      pipeIndex = static_cast<int>(count);
      fds[count++] = {pipeFds[0], POLLIN, 0};
    }
    if (exitFd >= 0) fds[count++] = {exitFd, POLLIN, 0};
    const int wait = static_cast<int>(std::min<long long>(left, exitFd >= 0 ? INT_MAX : 20));
    if (poll(fds, count, wait) < 0 && errno != EINTR) break;
    if (pipeIndex >= 0 && fds[pipeIndex].revents) open = drain(pipeFds[0], raw);
    if (waitpid(pid, &status, WNOHANG) == pid) exited = true;
  }
  if (outcome.timedOut) {
    stopGroup(pid);
    close(pipeFds[0]);
    if (exitFd >= 0) close(exitFd);
    ReportChildProcessTrouble("Command stopped after " + std::to_string(timeoutMs) +
                              " ms without ending, its answer dropped: " + commandLine.bytes());
    outcome.exitCode = 128 + SIGKILL;
    return outcome;
  }
  if (!exited) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // What bash and its tools wrote before it ended is in the pipe by now; a
  // background process that still holds the pipe is not waited for.
  if (open) drain(pipeFds[0], raw);
  close(pipeFds[0]);
  if (exitFd >= 0) close(exitFd);

  LineEndConverter lineEnds;
  outcome.output = String::FromBytes(lineEnds.Convert(raw));
  outcome.exitCode = ShellStyleExitCode(status);
  return outcome;
}

ShellCommand::Outcome ShellCommand::RunGivingWay(const String& commandLine, int timeoutMs) {
  if (!Thread::Current()) return Run(commandLine, timeoutMs);
  // The environment is read here, on the event loop's thread, never on the worker.
  return AwaitInBackground<Outcome>(
      [commandLine, timeoutMs, environment = ChildEnvironment()] { return Run(commandLine, timeoutMs, environment); });
}

void ShellCommand::Execute(const String& commandLine) {
  outcome_ = environment_.empty() ? Run(commandLine) : Run(commandLine, kTimeoutMs, environment_);
}
