#pragma once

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

// Starts an interactive bash on the process's terminal, with the terminal
// echo off and the environment and options listed in the implementation.
bool StartBash(InteractiveProcess& process);

// Character 3: the terminal's interrupt character.
const String& InterruptCharacter();
// Writes the interrupt character, then, once the terminal has acted on it,
// an empty line: bash drops the input it had begun to read when the
// interrupt came, and that must not be the next command line.
void Interrupt(InteractiveProcess& process);

}  // namespace ShellLaunch
