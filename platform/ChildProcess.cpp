/*
 * Prepares what a child process starts with and interprets what it gives back. ChildEnvironment()
 * copies environ but replaces the variables it sets itself, with searchPath() building the new
 * PATH. LineEndConverter carries one flag from chunk to chunk, so an object belongs to a single
 * output stream whose chunks arrive in order. The trouble reporter is one function shared by the
 * whole process.
 */
#include "platform/ChildProcess.h"

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Paths.h"

extern char** environ;

namespace {

std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The inherited PATH without the host tools folder, which goes in front.
std::string searchPath(const std::string& hostTools) {
  const char* inherited = getenv("PATH");
  std::string rest = inherited && *inherited ? inherited : "/usr/local/bin:/usr/bin:/bin";
  std::string path = hostTools;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find(':', start);
    if (end == std::string::npos) end = rest.size();
    std::string entry = rest.substr(start, end - start);
    // An empty PATH entry stands for the current folder, so it is dropped; the host tools folder
    // is already in front. "/a::/b" adds ":/a:/b".
    if (!entry.empty() && withoutTrailingSlash(entry) != hostTools) path += ":" + entry;
    start = end + 1;
  }
  return path;
}

std::function<void(const std::string&)>& Reporter() {
  static std::function<void(const std::string&)> reporter;
  return reporter;
}

}  // namespace

void SetChildProcessReporter(std::function<void(const std::string&)> reporter) { Reporter() = std::move(reporter); }

void ReportChildProcessTrouble(const std::string& note) {
  // The reporter is copied before the call, so it may replace itself while it runs.
  if (auto reporter = Reporter()) reporter(note);
}

std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> env;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view item(*entry);
    // New values are appended below; a second entry of the same name would leave it to the child
    // which one counts.
    if (item.starts_with("PATH=") || item.starts_with("LQ_DEVICE_DIR=")) continue;
    // A start-up file for every non-interactive bash would run before each
    // command line.
    if (item.starts_with("BASH_ENV=")) continue;
    env.emplace_back(item);
  }
  std::string hostTools = withoutTrailingSlash(HostToolsFolderPath().bytes());
  env.push_back("PATH=" + searchPath(hostTools));
  env.push_back("LQ_DEVICE_DIR=" + DeviceDirectory().bytes());
  return env;
}

std::string LineEndConverter::Convert(std::string_view chunk) {
  std::string out;
  out.reserve(chunk.size());
  Append(chunk, out);
  return out;
}

// Copies the runs between line ends whole: a long line costs one copy, not
// one step per byte.
void LineEndConverter::Append(std::string_view chunk, std::string& out) {
  size_t start = 0;
  while (start < chunk.size()) {
    const size_t lf = chunk.find('\n', start);
    const size_t end = lf == std::string_view::npos ? chunk.size() : lf;
    if (end > start) {
      out.append(chunk.substr(start, end - start));
      // Only a non-empty run updates the flag. After "ab\r", a chunk starting with LF still finds
      // it set and adds no second CR.
      lastWasCR_ = chunk[end - 1] == '\r';
    }
    if (lf == std::string_view::npos) break;
    if (!lastWasCR_) out.push_back('\r');
    lastWasCR_ = false;
    start = lf + 1;
  }
}

int ShellStyleExitCode(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  // A child ended by SIGKILL (9) gives 137.
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

int OpenProcessDescriptor(int pid) {
#ifdef SYS_pidfd_open
  long fd = syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) return static_cast<int>(fd);
#endif
  (void)pid;
  return -1;
}
