#pragma once

#include <functional>
#include <memory>

// A timer whose Action event is delivered from the event loop, numbered the
// way the application's windows set their timers up: off, once, repeating.
//
// Arming it (SetMode to kModeSingle or kModeMultiple, or Reset) starts the
// countdown from now. A single-shot timer reads kModeOff again by the time its
// action runs, so the action may arm it anew. Changing the period of a running
// timer restarts the countdown with the new period.
//
// While a timer's action runs (a modal window it opened, say), that timer does
// not fire again, but every other timer, the cooperative threads and the
// child-process events go on.
class Timer {
 public:
  enum ModeCode { kModeOff = 0, kModeSingle = 1, kModeMultiple = 2 };

  Timer();
  explicit Timer(std::function<void()> action);
  virtual ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  int Mode() const;
  void SetMode(int mode);  // values outside 0..2 read as off
  int Period() const;      // milliseconds; 1000 until set
  void SetPeriod(int milliseconds);
  void Reset();  // restarts the countdown of an armed timer
  void SetAction(std::function<void()> action);

 protected:
  // Runs the action set with SetAction. The timer may be destroyed by its own
  // action; nothing here touches it afterwards.
  virtual void Event_Action();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::function<void()> action_;
  void Fire();
};
