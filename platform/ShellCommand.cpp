#include "platform/ShellCommand.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/ChildProcess.h"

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

}  // namespace

ShellCommand::Outcome ShellCommand::Run(const String& commandLine) {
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
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> env = ChildEnvironment();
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
  while (open && !exited) {
    pollfd fds[2] = {{pipeFds[0], POLLIN, 0}, {exitFd, POLLIN, 0}};
    int ready = poll(fds, exitFd >= 0 ? 2 : 1, exitFd >= 0 ? -1 : 20);
    if (ready < 0 && errno != EINTR) break;
    if (fds[0].revents) open = drain(pipeFds[0], raw);
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) exited = true;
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

void ShellCommand::Execute(const String& commandLine) { outcome_ = Run(commandLine); }
