#pragma once

#include <vector>

#include "platform/InteractiveProcess.h"
#include "platform/String.h"

// How the privileged shell and the password dialog start their `bash`, and
// how they recognise `sudo` asking for the password.
//
// `sudo` is given a prompt of our own (SUDO_PROMPT) in its usual
// "[sudo] password for <user>: " form, carrying a random marker made once per
// run. Only a prompt that carries the marker is answered: a tool that prints
// "Password:" never gets the administrator password.
namespace ShellLaunch {

// The random marker of this run.
const String& PromptMarker();
// The SUDO_PROMPT value ("%p" is sudo's own placeholder for the user).
String PromptTemplate();
// True when text (a whole line, or output still waiting for its line end)
// is this run's sudo prompt.
bool IsSudoPrompt(const String& text);

// True when the line is the rest of sudo's prompt line rather than a line of
// its own: once sudo has read the answer it ends the line its prompt stands
// on, which then comes right after the prompt, empty or (with pwfeedback)
// holding a "*" for each character read. It belongs to sudo, never to the
// command that follows.
bool EndsPromptLine(const String& line, bool followsPrompt);

// True when the line tells that a sudo has stopped waiting for an answer:
// sudo's own notes ("sudo: timed out reading password", "sudo: 3 incorrect
// password attempts"), its refusals, and the shells' markers, which only
// bash prints once the sudo before them has ended.
bool EndsSudoAttempt(const String& line);

// The question that unfinished output asks when it looks like a prompt that
// sudo (or an authentication module under it) prints without our marker:
// text ending in ":" (blanks after it aside). "" when it does not.
String UnmarkedQuestion(const String& pending);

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
