#pragma once

#include <functional>

#include "platform/InteractiveProcess.h"
#include "platform/String.h"
#include "platform/Timer.h"

// Notices sudo asking something that no answer of ours fits: a prompt without
// this run's marker (an extra step of the system's authentication, such as
// "Verification code:") at the unfinished end of the output while a sudo
// attempt runs. Output still on its way can end in ":" for a moment, so the
// question counts only once it has stood unchanged for kStandMs with sudo
// reading the terminal; then the handler hears what was asked.
class SudoQuestionWatch {
 public:
  static constexpr int kStandMs = 500;
  using Handler = std::function<void(const String& question)>;

  SudoQuestionWatch(const InteractiveProcess& process, Handler asked);

  // After each pass over the output: what still waits for its line end, and
  // whether a sudo attempt runs.
  void Look(const String& pending, bool attemptRunning);
  void Stop();

 private:
  const InteractiveProcess& process_;
  Handler asked_;
  Timer timer_;
  String pending_;
};
