#pragma once

#include "platform/String.h"

// What the privileged shell and the password dialog read in their bash's
// output: sudo's prompt, its refusals and notes, and the markers the shells
// echo around it. Each is recognised here, once, for both.
//
// `sudo` is given a prompt of our own (SUDO_PROMPT) in its usual
// "[sudo] password for <user>: " form, carrying a random marker made once per
// run. Only a prompt that carries the marker is answered: a tool that prints
// "Password:" never gets the administrator password.
namespace SudoLines {

// The random marker of this run.
const String& PromptMarker();
// The SUDO_PROMPT value ("%p" is sudo's own placeholder for the user).
String PromptTemplate();
// True when text (a whole line, or output still waiting for its line end)
// is this run's sudo prompt.
bool IsPrompt(const String& text);

// True when the line is the rest of sudo's prompt line rather than a line of
// its own: once sudo has read the answer it ends the line its prompt stands
// on, which then comes right after the prompt, empty or (with pwfeedback)
// holding a "*" for each character read. It belongs to sudo, never to the
// command that follows.
bool EndsPromptLine(const String& line, bool followsPrompt);

// The question that unfinished output asks when it looks like a prompt that
// sudo (or an authentication module under it) prints without our marker:
// text ending in ":" (blanks after it aside). "" when it does not.
String UnmarkedQuestion(const String& pending);

// The "AUTHENTICATED" marker that the command after sudo echoes: at the
// line's start, or at its end behind a prompt of bash's ("$ AUTHENTICATED").
bool IsAuthenticated(const String& line);

// sudo refused the password and asks again. The shell takes the note only at
// the start of a line (a tool's line may quote it); the password dialog, whose
// bash runs nothing else, anywhere in one.
bool BeginsTryAgain(const String& line);
bool HoldsTryAgain(const String& line);

// sudo gave up after its last refused answer ("sudo: 3 incorrect password
// attempts").
bool GaveUpAfterRefusals(const String& line);

// The account may not use sudo at all.
bool RefusesAccount(const String& line);

// True when the line tells that a sudo has stopped waiting for an answer:
// sudo's own notes ("sudo: timed out reading password", "sudo: 3 incorrect
// password attempts"), its refusals, and the shells' markers, which only
// bash prints once the sudo before them has ended.
bool EndsAttempt(const String& line);

}  // namespace SudoLines
