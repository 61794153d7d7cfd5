#pragma once

#include <exception>
#include <functional>
#include <memory>

// Cooperative threads: stackful fibers that run on the GUI thread and give way
// to the event loop and to each other only at Yield(). Because nothing runs in
// parallel, thread code may touch widgets and shared state without locks.
//
// Scheduling is plain round robin: each pass of the scheduler resumes every
// ready thread once, in the order they were started, then returns to the
// event loop. Priority is kept as a value for callers; it does not change the
// order or the share of turns.
//
// A thread may open a modal window (a nested event loop). Meanwhile the other
// threads and the timers keep running; the thread inside the loop is not
// resumed, and Yield() from event handlers that the nested loop runs does
// nothing. Modal loops end innermost first: a loop that one thread opened
// while another thread's loop was open has to close before that one can
// return. A thread must give way with Yield(), never by calling
// QCoreApplication::processEvents() itself.
class Thread {
 public:
  // As reported by State(). kWaiting is never reported: nothing here blocks
  // a thread other than Suspend and Sleep.
  enum StateCode { kRunning = 0, kWaiting = 1, kSuspended = 2, kSleeping = 3, kNotRunning = 4 };

  Thread();
  explicit Thread(std::function<void()> body);  // a thread whose Event_Run calls body
  // Unwinds a thread that is still active (see Kill). A subclass whose
  // Event_Run uses the subclass's own members should call Kill() in its own
  // destructor, while those members still exist.
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts Event_Run on a fresh fiber; it first runs at the next pass of the
  // scheduler. Run on a thread that is still active does nothing.
  void Run();
  // Makes the thread unwind at its next yield; State() reads kNotRunning once
  // it has. Killing a thread that is not running does nothing. Called from
  // outside the thread, on a thread that sits at a yield, the unwinding
  // happens before Kill returns (local objects of the thread are destroyed),
  // so State() reads kNotRunning at once. A thread inside a nested event loop,
  // or one that kills itself, unwinds when it next yields.
  void Kill();
  // A suspended thread gets no turns until Resume. Suspending the calling
  // thread gives way at once.
  void Suspend();
  void Resume();
  int State() const;
  int Priority() const;
  void SetPriority(int priority);

  // Gives way to the event loop and the other threads. Outside a thread
  // (on the plain event loop) it does nothing.
  static void Yield();
  // Gives way until at least milliseconds have passed (state kSleeping).
  // Outside a thread it runs the event loop for that long instead.
  static void Sleep(int milliseconds);
  // The thread whose fiber is running now, or nullptr on the event loop.
  static Thread* Current();

  // An exception that escapes a thread's body ends that thread only; it is
  // handed to this reporter (the application's unhandled-exception event),
  // or, without one, written to Qt's warning output. nullptr restores that.
  static void SetExceptionReporter(std::function<void(std::exception_ptr)> reporter);

 protected:
  virtual void Event_Run();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::function<void()> body_;
  friend struct ThreadScheduler;
};
