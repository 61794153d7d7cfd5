/*
 * Reads facts about processes out of /proc and ends processes left running. The listing functions
 * take a snapshot of pids from AllProcesses and query each one afterwards through StatOf or
 * ProcText, so a process that ends in between drops out. Orphaned descendants show up as children
 * of this process only after AdoptOrphans has succeeded.
 */
#include "tests/support/RunProcesses.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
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
  // Files in /proc report no useful size, so this reads in chunks until read gives 0 or an error;
  // text read before an error is kept.
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(got));
  ::close(fd);
  return text;
}

std::optional<ProcessStat> StatOf(int pid) {
  // The name in parentheses may hold blanks and parentheses, so the fields
  // are read after the last closing one.
  const std::string stat = ProcText(pid, "stat");
  // For "7 (a) b) S 1 7 7" the name is "a) b" and the fields start at S: state S, parent 1, group
  // 7, session 7.
  const size_t open = stat.find('('), close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  ProcessStat result;
  result.name = stat.substr(open + 1, close - open - 1);
  std::istringstream fields(stat.substr(close + 1));
  if (!(fields >> result.state >> result.parent >> result.group >> result.session)) return std::nullopt;
  return result;
}

bool Alive(int pid) {
  const std::optional<ProcessStat> stat = StatOf(pid);
  return stat && stat->state != 'Z';
}

std::vector<int> AllProcesses() {
  std::vector<int> pids;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    // Only names made of digits are pids; entries such as "self" and "meminfo" are passed over.
    if (name.find_first_not_of("0123456789") == std::string::npos) pids.push_back(std::stoi(name));
  }
  return pids;
}

std::vector<int> ChildrenOf(int pid) {
  std::vector<int> children;
  for (int candidate : AllProcesses()) {
    const std::optional<ProcessStat> stat = StatOf(candidate);
    if (stat && stat->parent == pid && stat->state != 'Z') children.push_back(candidate);
  }
  return children;
}

std::vector<int> ProcessesRunning(const std::vector<std::string>& words) {
  std::string wanted;
  // The kernel ends each argument with a NUL, the last one too, so the words sleep and 5 must
  // match as sleep, NUL, 5, NUL.
  for (const std::string& word : words) wanted += word + '\0';
  std::vector<int> found;
  // A process may end while it is read: that reads as nothing.
  for (int pid : AllProcesses())
    if (ProcText(pid, "cmdline") == wanted && Alive(pid)) found.push_back(pid);
  return found;
}

std::string CommandLineOf(int pid) {
  std::string line = ProcText(pid, "cmdline");
  while (!line.empty() && line.back() == '\0') line.pop_back();
  for (char& c : line)
    if (c == '\0') c = ' ';
  return line;
}

std::string ExecutableOf(int pid) {
  std::error_code error;
  // With an error code given, a link that cannot be read yields an empty path, and so an empty
  // string.
  return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).string();
}

std::string ProgramOf(int pid) { return std::filesystem::path(ExecutableOf(pid)).filename().string(); }

void EndProcess(int pid) {
  ::kill(pid, SIGTERM);
  // Allows SIGTERM up to 50 waits of 100 ms, about 5 seconds, before SIGKILL.
  for (int i = 0; i < 50; ++i) {
    // waitpid collects only our own child; for another process it fails, and Alive tells when that
    // one has ended.
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    if (!Alive(pid)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace testsupport
