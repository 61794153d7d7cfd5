#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What the synchronous shell command and the interactive process share.

// The environment of every child: the application's own, with the host tools
// folder first on PATH (so the stand-ins for the disk tools win over the
// system's) and LQ_DEVICE_DIR naming the device folder. Entries are
// "NAME=value".
std::vector<std::string> ChildEnvironment();

// Turns each line end of a child's output (LF, or CR LF) into one CR, the
// application's own line end. A lone CR stays a CR. Output arrives in chunks,
// so a CR at the end of one chunk and the LF that starts the next are still
// one line end.
class LineEndConverter {
 public:
  std::string Convert(std::string_view chunk);
  // The same, added to the end of out.
  void Append(std::string_view chunk, std::string& out);

 private:
  bool lastWasCR_ = false;
};

// Exit status of a finished child as a shell reports it: the exit code, or
// 128 plus the signal number when a signal ended it.
int ShellStyleExitCode(int waitStatus);

// Opens a descriptor that becomes readable when the child ends (-1 where the
// kernel offers none; callers then poll).
int OpenProcessDescriptor(int pid);

// Where the child-process layer tells of trouble that it handled on its own
// (a write cut short, a command stopped at its time-out): the application's
// log, once the application has set it. Without a reporter the note is
// dropped. The notes never hold what was written.
void SetChildProcessReporter(std::function<void(const std::string&)> reporter);
void ReportChildProcessTrouble(const std::string& note);
