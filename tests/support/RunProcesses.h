#pragma once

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

// Asks the process to end, then makes it, and collects it when it is our child.
void EndProcess(int pid);

// Every live process, for looking through their arguments and environments.
std::vector<int> AllProcesses();
// The raw NUL-separated text of /proc/<pid>/<what> ("cmdline", "environ").
std::string ProcText(int pid, const char* what);

}  // namespace testsupport
