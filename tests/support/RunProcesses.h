#pragma once

#include <optional>
#include <string>
#include <vector>

// The processes a run leaves behind. The test program adopts every orphan
// of its descendants (a child subreaper), so whatever the application, its
// shells, its tools or its sibling applications leave running turns up as a
// child of the test program.
namespace testsupport {

// Makes this process the subreaper of its descendants; false where the
// kernel refuses.
bool AdoptOrphans();

// Live processes whose parent is pid, and what each runs.
std::vector<int> ChildrenOf(int pid);
std::string CommandLineOf(int pid);  // arguments joined by blanks
std::string ProgramOf(int pid);      // the executable's file name
std::string ExecutableOf(int pid);   // its whole path

// Asks the process to end, then makes it, and collects it when it is our child.
void EndProcess(int pid);

// Every live process, for looking through their arguments and environments.
std::vector<int> AllProcesses();
// The raw NUL-separated text of /proc/<pid>/<what> ("cmdline", "environ").
std::string ProcText(int pid, const char* what);

// What /proc/<pid>/stat says of a process; nothing once it is gone.
struct ProcessStat {
  std::string name;  // the kernel's short name of its program
  char state = 0;    // 'R', 'S', 'T', 'Z' (ended, not yet collected), ...
  int parent = 0;
  int group = 0;
  int session = 0;
};
std::optional<ProcessStat> StatOf(int pid);
// True while the process runs (a zombie has ended).
bool Alive(int pid);
// Live processes whose arguments are exactly these words, the program's
// name as it was started first.
std::vector<int> ProcessesRunning(const std::vector<std::string>& words);

}  // namespace testsupport
