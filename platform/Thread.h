#pragma once

#include <functional>
#include <memory>

// Cooperative threads: stackful fibers that run on the GUI thread and give way
// to the event loop and to each other only at Yield(). Because nothing runs in
// parallel, thread code may touch widgets and shared state without locks.
class Thread {
 public:
  // As reported by State().
  enum StateCode { kRunning = 0, kWaiting = 1, kSuspended = 2, kSleeping = 3, kNotRunning = 4 };

  Thread();
  explicit Thread(std::function<void()> body);  // a thread whose Event_Run calls body
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts Event_Run on a fresh fiber; it first runs at the next pass of the
  // scheduler. Run on a thread that is still active does nothing.
  void Run();
  // Makes the thread unwind at its next yield; State() reads kNotRunning once
  // it has. Killing a thread that is not running does nothing.
  void Kill();
  int State() const;
  int Priority() const;
  void SetPriority(int priority);

  // Gives way to the event loop and the other threads. Outside a thread
  // (on the plain event loop) it does nothing.
  static void Yield();
  // The thread whose fiber is running now, or nullptr on the event loop.
  static Thread* Current();

 protected:
  virtual void Event_Run();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::function<void()> body_;
  friend struct ThreadScheduler;
};
