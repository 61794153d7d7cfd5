#include "shell/ShellLaunch.h"

#include <chrono>
#include <thread>
#include <vector>

#include "base/Text.h"
#include "shell/ProcessTree.h"
#include "shell/SudoLines.h"

namespace ShellLaunch {

bool SudoAtTerminal(const InteractiveProcess& process) {
  const int group = process.ForegroundGroup();
  return group <= 0 || ProcessTree::GroupRuns(group, "sudo");
}

bool IsSecret(const String& line, const std::vector<String>& secrets) {
  const std::string_view trimmed = base::Trim(line.bytes());
  for (const String& secret : secrets) {
    if (!secret.empty() && (line.equalsExactly(secret) || trimmed == secret.bytes())) return true;
  }
  return false;
}

bool HoldsSecret(const String& line, const std::vector<String>& secrets) {
  for (const String& secret : secrets) {
    if (!secret.empty() && line.findExact(secret) > 0) return true;
  }
  return false;
}

String WithoutSecrets(const String& line, const std::vector<String>& secrets) {
  String masked = line;
  for (const String& secret : secrets) {
    if (!secret.empty()) masked = masked.replaceAllExact(secret, "********");
  }
  return masked;
}

bool StartBash(InteractiveProcess& process) {
  // Nothing written to the shell comes back as an echo: command lines stay
  // out of the owner's lines, and a password can never be shown.
  process.SetTerminalEcho(false);
  const std::vector<String> arguments{// A user-wide locale or language list would outrank the message
                                      // locale below.
                                      "-u", "LC_ALL", "-u", "LANGUAGE",
                                      // Run before every prompt by an interactive bash; none of ours.
                                      "-u", "PROMPT_COMMAND",
                                      // sudo's refusals and the system's password prompt in the English the
                                      // line rules look for (sudo only replaces that prompt with ours).
                                      "LC_MESSAGES=C",
                                      // No history file is read or written.
                                      "HISTFILE=",
                                      // sudo's prompt, recognisable by its marker.
                                      "SUDO_PROMPT=" + SudoLines::PromptTemplate(),
                                      // Empty prompts, also for continuation lines: nothing stands in front
                                      // of a command's output.
                                      "PS1=", "PS2=", "/bin/bash",
                                      // No start-up files: the user's aliases, functions and PATH changes
                                      // must not change what our command lines do or print.
                                      "--norc", "--noprofile",
                                      // No line editor redrawing or echoing what is written.
                                      "--noediting",
                                      // Commands (and a password written at a wrong moment) never enter a
                                      // history list.
                                      "+o", "history",
                                      // A "!" in a command line is text, not a history reference.
                                      "+H",
                                      // Interactive, so the running tool is the terminal's foreground job
                                      // and the interrupt character reaches it.
                                      "-i"};
  return process.ExecuteProgram("/usr/bin/env", arguments);
}

void Interrupt(InteractiveProcess& process) {
  process.WriteInterrupt();
  // The terminal flushes its pending input when it turns the character into
  // the signal, a moment after taking it in; what is written in that moment
  // would be lost in part ("udo -k").
  std::this_thread::sleep_for(SessionEnd::kInterruptSettle);
  process.WriteLine("");
}

}  // namespace ShellLaunch
