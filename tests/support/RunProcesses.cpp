#include "tests/support/RunProcesses.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace testsupport {

bool AdoptOrphans() { return ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0; }

std::string ProcText(int pid, const char* what) {
  // Plain reads: a process that ends while it is read gives an error, not an
  // exception.
  const int fd = ::open(("/proc/" + std::to_string(pid) + "/" + what).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(got));
  ::close(fd);
  return text;
}

namespace {

// State and parent from /proc/<pid>/stat; the name in parentheses may hold
// blanks, so the fields are read after its closing one.
bool StatOf(int pid, char* state, int* parent) {
  const std::string stat = ProcText(pid, "stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 4 >= stat.size()) return false;
  *state = stat[close + 2];
  *parent = std::atoi(stat.c_str() + close + 4);
  return true;
}

}  // namespace

std::vector<int> AllProcesses() {
  std::vector<int> pids;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") == std::string::npos) pids.push_back(std::stoi(name));
  }
  return pids;
}

std::vector<int> ChildrenOf(int pid) {
  std::vector<int> children;
  for (int candidate : AllProcesses()) {
    char state = 0;
    int parent = 0;
    if (StatOf(candidate, &state, &parent) && parent == pid && state != 'Z') children.push_back(candidate);
  }
  return children;
}

std::string CommandLineOf(int pid) {
  std::string line = ProcText(pid, "cmdline");
  while (!line.empty() && line.back() == '\0') line.pop_back();
  for (char& c : line)
    if (c == '\0') c = ' ';
  return line;
}

std::string ProgramOf(int pid) {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).filename().string();
}

void EndProcess(int pid) {
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 50; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    char state = 0;
    int parent = 0;
    if (!StatOf(pid, &state, &parent) || state == 'Z') break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace testsupport
