#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Ending a child that leads a terminal session of its own, with every
// process of that session: hang-up and termination signals first, SIGKILL
// to whatever is left after a grace, and the child reaped.
//
// A tool sitting in a device read does not die until the read returns, which
// on a failing disk may take seconds: the event loop must not wait for that.
// InBackground does the whole ending on a worker thread; the application
// waits for those workers only when it ends, and then without the graces.
namespace SessionEnd {

struct Child {
  pid_t pid = 0;    // the session's leader, our child
  int master = -1;  // the terminal's master side; closed by the ending
  bool reaped = true;
};

// How long the session gets after the hang-up, and how long killing what is
// left goes on before it is given up (a process stuck in the kernel dies
// once its read returns, SIGKILL pending).
struct Patience {
  std::chrono::milliseconds grace{500};
  std::chrono::milliseconds killing{500};
};

// Ends the session now, on this thread; the child's wait status once it was
// reaped here.
std::optional<int> EndNow(Child child, Patience patience);

// What a background ending does besides the session.
struct Farewell {
  // The terminal's interrupt character first (the tool in the foreground
  // stops), then, once the terminal has acted on it, an empty line.
  bool interrupt = false;
  // Lines written after it, before the hang-up.
  std::vector<std::string> lines;
  // Run on the worker once the session is gone, for processes elsewhere (a
  // command that sudo started in a session of its own): true when nothing is
  // left. Called again while false, until the killing patience is spent.
  std::function<bool()> finish;
  // Run on the event loop once all of it is over.
  std::function<void()> whenGone;
};

void InBackground(Child child, Farewell farewell);

// Background endings not over yet. When the application object goes, and at
// exit, those still running skip their graces and are waited for.
int Underway();

// How long the terminal takes to act on the interrupt character: what is
// written before would be flushed with the input it drops.
inline constexpr std::chrono::milliseconds kInterruptSettle{50};

}  // namespace SessionEnd
