/*
 * Runs a one-shot timer over the unfinished end of the output and reports a question only if the
 * same text still stands when the timer fires.
 */
#include "shell/SudoQuestion.h"

#include "shell/ShellLaunch.h"
#include "shell/SudoLines.h"

SudoQuestionWatch::SudoQuestionWatch(const InteractiveProcess& process, Handler asked)
    : process_(process), asked_(std::move(asked)) {
  timer_.SetPeriod(kStandMs);
  timer_.SetAction([this] {
    const String question = SudoLines::UnmarkedQuestion(pending_);
    if (question.empty() || !ShellLaunch::SudoAtTerminal(process_)) return;
    // Cleared before the call, because the handler may destroy this object and its members with
    // it.
    pending_ = String();
    if (asked_) asked_(question);  // may end the watch's owner
  });
}

void SudoQuestionWatch::Look(const String& pending, bool attemptRunning) {
  if (!attemptRunning || SudoLines::UnmarkedQuestion(pending).empty()) {
    Stop();
    return;
  }
  // Restarting the timer for unchanged text would push the question back with each pass over the
  // output.
  if (timer_.Mode() != Timer::kModeOff && pending.equalsExactly(pending_)) return;  // already standing
  pending_ = pending;
  timer_.SetMode(Timer::kModeSingle);
}

void SudoQuestionWatch::Stop() {
  timer_.SetMode(Timer::kModeOff);
  pending_ = String();
}
