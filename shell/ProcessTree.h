#pragma once

#include <vector>

#include "platform/String.h"

// The processes a shell started, found through /proc, so that stopping the
// shell can end the ones that run as root too (sudo may start its command in
// a session and terminal of its own, out of reach of a hang-up).
namespace ProcessTree {

struct Member {
  int pid = 0;
  unsigned long long startTime = 0;  // tells a living member from a new process with its number
};

// The process, every process descended from it and, when it leads a session
// of its own, every other member of that session.
std::vector<Member> Snapshot(int rootPid);
// The members that still run (zombies have ended).
std::vector<Member> Living(const std::vector<Member>& members);
// True when a living process of that process group runs the named program
// (its name as the kernel shows it, at most 15 bytes).
bool GroupRuns(int group, const String& program);
// Ends the members that still run. Without the right to signal them
// directly, runs `sudo -S -k kill -9` with the password on its input (never
// on a command line or in an environment); a password that is unknown or
// refused leaves them. True when none is left.
bool KillLiving(const std::vector<Member>& members, const String& password, bool mayUseSudo);

}  // namespace ProcessTree
