#pragma once

#include <optional>
#include <string>
#include <vector>

// What the kernel tells of a process in /proc/<pid>/stat: the fields that the
// shells and the background endings look at to find and stop processes.
struct ProcessStat {
  int pid = 0;
  std::string name;  // as the kernel shows it, at most 15 bytes
  char state = 0;
  int ppid = 0;
  int group = 0;
  int session = 0;
  unsigned long long startTime = 0;  // tells a process from a later one with its number

  // Zombies and dead processes have ended: only their entry is left.
  bool Ended() const { return state == 'Z' || state == 'X'; }
};

// The parsed text of one stat file; none when it is not one.
std::optional<ProcessStat> ParseProcessStat(int pid, const std::string& text);
// The process's stat; none once it is gone.
std::optional<ProcessStat> ReadProcessStat(int pid);
// Every process the system lists now.
std::vector<ProcessStat> AllProcessStats();
