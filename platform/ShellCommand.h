#pragma once

#include <string>
#include <vector>

#include "platform/String.h"

// Runs one command line through `bash -c` (not /bin/sh: command lines quote
// with bash's $'...') and waits for it, on the caller's thread. The output is
// what a terminal would show: standard output and standard error merged in
// the order written, every line end turned into one CR. Input is empty
// (/dev/null), so a tool that asks for something gets end of file instead of
// hanging. The output is raw bytes, untagged, as the interactive process
// delivers it too.
//
// It returns when bash has ended; output that a background process writes
// after that is not waited for. A command that has not ended after its
// time-out (a disk tool stuck on a dead mount, say) is stopped with its whole
// process group: the caller gets an empty answer, and the trouble goes to the
// child-process reporter (see ChildProcess.h).
class ShellCommand {
 public:
  static constexpr int kTimeoutMs = 10000;

  struct Outcome {
    String output;
    int exitCode = -1;  // as the shell reports it: 128 + signal number when killed
    bool timedOut = false;
  };

  static Outcome Run(const String& commandLine, int timeoutMs = kTimeoutMs);
  // With the child's environment given ("NAME=value" entries) rather than
  // taken now: for a command run off the event loop's thread, which must not
  // read the application's environment while it may change.
  static Outcome Run(const String& commandLine, int timeoutMs, const std::vector<std::string>& environment);
  // Run, for a caller on a cooperative thread (Thread.h): the command runs on
  // a worker while that thread gives way, so the windows keep answering
  // however long the tools take. Elsewhere it is Run.
  static Outcome RunGivingWay(const String& commandLine, int timeoutMs = kTimeoutMs);

  // The same, in the framework's shape: Execute, then Result and ErrorCode.
  ShellCommand() = default;
  explicit ShellCommand(std::vector<std::string> environment) : environment_(std::move(environment)) {}
  void Execute(const String& commandLine);
  const String& Result() const { return outcome_.output; }
  int ErrorCode() const { return outcome_.exitCode; }

 private:
  Outcome outcome_;
  std::vector<std::string> environment_;  // empty: the child environment of the moment
};
