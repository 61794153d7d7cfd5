#pragma once

#include <vector>

#include "platform/InteractiveProcess.h"
#include "platform/String.h"

// How the privileged shell and the password dialog start their `bash` and
// talk to it; what they read in its output is recognised in SudoLines.
namespace ShellLaunch {

// True when sudo is what reads the process's terminal now, so an answer
// written goes to it. A terminal whose reader cannot be told counts as sudo's.
bool SudoAtTerminal(const InteractiveProcess& process);

// A line and the passwords written to the terminal (empty ones aside). A
// line that is one of them (an answer echoed back) is never examined; one
// that holds one may still be a line of sudo's or bash's, but goes to the
// log only masked and to an owner never.
bool IsSecret(const String& line, const std::vector<String>& secrets);
bool HoldsSecret(const String& line, const std::vector<String>& secrets);
String WithoutSecrets(const String& line, const std::vector<String>& secrets);

// Starts an interactive bash on the process's terminal, with the terminal
// echo off and the environment and options listed in the implementation.
bool StartBash(InteractiveProcess& process);

// Writes the interrupt character, then, once the terminal has acted on it,
// an empty line: bash drops the input it had begun to read when the
// interrupt came, and that must not be the next command line.
void Interrupt(InteractiveProcess& process);

}  // namespace ShellLaunch
