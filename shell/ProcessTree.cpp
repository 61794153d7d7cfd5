#include "shell/ProcessTree.h"

#include <dirent.h>
#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QProcess>
#include <QStringList>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "platform/ChildProcess.h"

namespace ProcessTree {

namespace {

struct Stat {
  int pid = 0;
  std::string name;
  char state = 0;
  int ppid = 0;
  int group = 0;
  int session = 0;
  unsigned long long startTime = 0;
};

bool ReadStat(int pid, Stat* out) {
  std::string path = "/proc/" + std::to_string(pid) + "/stat";
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[2048];
  ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return false;
  text[n] = 0;
  // The name in parentheses may hold anything: read from the last one.
  const char* rest = strrchr(text, ')');
  const char* open = strchr(text, '(');
  if (!rest || !open || open > rest) return false;
  Stat stat;
  stat.pid = pid;
  stat.name.assign(open + 1, rest);
  // Fields 3 onwards: state ppid pgrp session tty tpgid flags minflt cminflt
  // majflt cmajflt utime stime cutime cstime priority nice threads itreal
  // starttime.
  if (sscanf(rest + 1, " %c %d %d %d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu", &stat.state,
             &stat.ppid, &stat.group, &stat.session, &stat.startTime) != 5) {
    return false;
  }
  *out = stat;
  return true;
}

std::vector<Stat> AllProcesses() {
  std::vector<Stat> all;
  DIR* proc = opendir("/proc");
  if (!proc) return all;
  while (dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    Stat stat;
    if (ReadStat(atoi(entry->d_name), &stat)) all.push_back(stat);
  }
  closedir(proc);
  return all;
}

bool Alive(const Member& member) {
  Stat stat;
  if (!ReadStat(member.pid, &stat)) return false;
  return stat.startTime == member.startTime && stat.state != 'Z' && stat.state != 'X';
}

}  // namespace

std::vector<Member> Snapshot(int rootPid) {
  std::vector<Member> members;
  if (rootPid <= 0) return members;
  std::vector<Stat> all = AllProcesses();
  std::map<int, const Stat*> byPid;
  for (const Stat& stat : all) byPid[stat.pid] = &stat;
  auto rootIt = byPid.find(rootPid);
  if (rootIt == byPid.end()) return members;
  // The session counts only once the process leads one of its own: just
  // after the fork it is still in ours, whose members are not its to end.
  const int session = rootIt->second->session == rootPid ? rootPid : 0;
  for (const Stat& stat : all) {
    bool take = session > 0 && stat.session == session;
    // Walk up: a descendant of the shell, whatever session it made.
    for (int pid = stat.pid, hops = 0; !take && pid > 1 && hops < 64; ++hops) {
      if (pid == rootPid) take = true;
      auto it = byPid.find(pid);
      if (it == byPid.end()) break;
      pid = it->second->ppid;
    }
    if (take && stat.state != 'Z' && stat.state != 'X') members.push_back({stat.pid, stat.startTime});
  }
  return members;
}

std::vector<Member> Living(const std::vector<Member>& members) {
  std::vector<Member> living;
  for (const Member& member : members) {
    if (Alive(member)) living.push_back(member);
  }
  return living;
}

bool GroupRuns(int group, const String& program) {
  if (group <= 0) return false;
  for (const Stat& stat : AllProcesses()) {
    if (stat.group == group && stat.state != 'Z' && stat.state != 'X' && stat.name == program.bytes()) return true;
  }
  return false;
}

bool KillLiving(const std::vector<Member>& members, const String& password, bool mayUseSudo) {
  std::vector<Member> left = Living(members);
  if (left.empty()) return true;
  std::vector<Member> refused;
  for (const Member& member : left) {
    if (kill(member.pid, SIGKILL) != 0 && errno == EPERM) refused.push_back(member);
  }
  if (!refused.empty() && mayUseSudo) {
    QProcess sudo;
    QStringList environment;
    for (const std::string& entry : ChildEnvironment()) environment << QString::fromStdString(entry);
    sudo.setEnvironment(environment);
    // -S: the password comes on the input; -k: no ticket is used or left
    // behind; -p "": no prompt text.
    QStringList arguments{"-S", "-k", "-p", "", "kill", "-9"};
    for (const Member& member : refused) arguments << QString::number(member.pid);
    sudo.setProgram("sudo");
    sudo.setArguments(arguments);
    sudo.setProcessChannelMode(QProcess::MergedChannels);
    sudo.start();
    if (sudo.waitForStarted(5000)) {
      sudo.write(password.toQByteArray() + "\n");
      sudo.closeWriteChannel();
      if (!sudo.waitForFinished(10000)) sudo.kill();
      sudo.waitForFinished(1000);
    }
  }
  // Give the kernel a moment to take the killed ones down.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  while (!Living(left).empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return Living(left).empty();
}

}  // namespace ProcessTree
