#include "shell/ProcessTree.h"

#include <cerrno>
#include <signal.h>
#include <unistd.h>

#include <QProcess>
#include <QStringList>
#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "platform/ChildProcess.h"
#include "platform/ProcessStat.h"

namespace ProcessTree {

namespace {

bool Alive(const Member& member) {
  auto stat = ReadProcessStat(member.pid);
  return stat && stat->startTime == member.startTime && !stat->Ended();
}

}  // namespace

std::vector<Member> Snapshot(int rootPid) {
  std::vector<Member> members;
  if (rootPid <= 0) return members;
  std::vector<ProcessStat> all = AllProcessStats();
  std::map<int, const ProcessStat*> byPid;
  for (const ProcessStat& stat : all) byPid[stat.pid] = &stat;
  auto rootIt = byPid.find(rootPid);
  if (rootIt == byPid.end()) return members;
  // The session counts only once the process leads one of its own: just
  // after the fork it is still in ours, whose members are not its to end.
  const int session = rootIt->second->session == rootPid ? rootPid : 0;
  for (const ProcessStat& stat : all) {
    bool take = session > 0 && stat.session == session;
    // Walk up: a descendant of the shell, whatever session it made.
    for (int pid = stat.pid, hops = 0; !take && pid > 1 && hops < 64; ++hops) {
      if (pid == rootPid) take = true;
      auto it = byPid.find(pid);
      if (it == byPid.end()) break;
      pid = it->second->ppid;
    }
    if (take && !stat.Ended()) members.push_back({stat.pid, stat.startTime});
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
  for (const ProcessStat& stat : AllProcessStats()) {
    if (stat.group == group && !stat.Ended() && stat.name == program.bytes()) return true;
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
