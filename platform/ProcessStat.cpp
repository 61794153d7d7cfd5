#include "platform/ProcessStat.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

std::optional<ProcessStat> ParseProcessStat(int pid, const std::string& text) {
  // "pid (name) state ppid pgrp session ...": the name may hold anything,
  // parentheses and blanks too, so the fields are read from its last ")".
  const size_t open = text.find('(');
  const size_t close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || open > close) return std::nullopt;
  ProcessStat stat;
  stat.pid = pid;
  stat.name = text.substr(open + 1, close - open - 1);
  // Fields 3 onwards: state ppid pgrp session tty tpgid flags minflt cminflt
  // majflt cmajflt utime stime cutime cstime priority nice threads itreal
  // starttime.
  if (sscanf(text.c_str() + close + 1, " %c %d %d %d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
             &stat.state, &stat.ppid, &stat.group, &stat.session, &stat.startTime) != 5) {
    return std::nullopt;
  }
  return stat;
}

std::optional<ProcessStat> ReadProcessStat(int pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char text[2048];
  ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return std::nullopt;
  return ParseProcessStat(pid, std::string(text, static_cast<size_t>(n)));
}

std::vector<ProcessStat> AllProcessStats() {
  std::vector<ProcessStat> all;
  DIR* proc = opendir("/proc");
  if (!proc) return all;
  while (dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    if (auto stat = ReadProcessStat(atoi(entry->d_name))) all.push_back(std::move(*stat));
  }
  closedir(proc);
  return all;
}
