#include "platform/Thread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>
#include <QtDebug>

#include <algorithm>
#include <boost/context/fiber.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>
#include <chrono>
#include <exception>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace ctx = boost::context;
using Clock = std::chrono::steady_clock;

namespace {

// Thrown from Yield in a killed thread and caught at the base of its fiber.
// Deliberately not a std::exception, so handlers for those let it pass.
struct ThreadUnwind {};

// Thread code may open windows and dialogs, so each fiber gets a roomy stack;
// the pages are only committed when touched.
constexpr size_t kStackSize = 2 * 1024 * 1024;

}  // namespace

// One run of a thread's body. Kept apart from the Thread object so that the
// scheduler can finish with it safely even when its owner goes away.
struct FiberState {
  Thread* owner = nullptr;
  ctx::fiber fiber;      // the parked fiber; empty while it runs or once it ended
  ctx::fiber caller;     // whoever resumed it, to switch back to at Yield
  bool active = false;   // between Run and the end of the body
  bool onStack = false;  // resumed and not yet back: running, or inside a nested loop
  bool killRequested = false;
  bool suspended = false;
  bool sleeping = false;
  Clock::time_point wakeAt;
  int resumeLoopLevel = 0;  // event-loop nesting when it was resumed

  // The stacks on both sides of a switch, for AddressSanitizer, which must
  // be told about every change of stack.
  const void* stackBottom = nullptr;
  size_t stackSize = 0;
  const void* callerBottom = nullptr;
  size_t callerSize = 0;
  void* fakeStack = nullptr;
};

namespace {

#if defined(__SANITIZE_ADDRESS__)
void startSwitch(void** fakeStackSave, const void* bottom, size_t size) {
  __sanitizer_start_switch_fiber(fakeStackSave, bottom, size);
}
void finishSwitch(void* fakeStack, const void** bottomOld, size_t* sizeOld) {
  __sanitizer_finish_switch_fiber(fakeStack, bottomOld, sizeOld);
}
#else
void startSwitch(void**, const void*, size_t) {}
void finishSwitch(void*, const void**, size_t*) {}
#endif

// The fiber's stack, remembered in its state for the sanitizer.
struct RecordingStack {
  FiberState* state;
  ctx::protected_fixedsize_stack inner{kStackSize};

  ctx::stack_context allocate() {
    ctx::stack_context stack = inner.allocate();
    state->stackBottom = static_cast<char*>(stack.sp) - stack.size;
    state->stackSize = stack.size;
    return stack;
  }
  void deallocate(ctx::stack_context& stack) noexcept { inner.deallocate(stack); }
};

}  // namespace

struct Thread::Impl {
  std::shared_ptr<FiberState> state;
  int priority = 5;
};

struct ThreadScheduler {
  // Drives the passes. Each pass is run from a timer that was started afresh,
  // never from one whose handler is still running: Qt does not deliver a
  // timer again while its handler runs, and a thread that opens a modal
  // window from inside a pass must not stop the other threads.
  class Pump : public QObject {
   public:
    int passTimer = 0;
    int wakeTimer = 0;
    Clock::time_point wakeTimerAt;

   protected:
    void timerEvent(QTimerEvent* event) override {
      int id = event->timerId();
      if (id == passTimer) passTimer = 0;
      if (id == wakeTimer) wakeTimer = 0;
      killTimer(id);
      ThreadScheduler::Pass();
    }
  };

  static std::vector<std::shared_ptr<FiberState>>& Threads() {
    static auto* threads = new std::vector<std::shared_ptr<FiberState>>();
    return *threads;
  }
  // Fibers resumed and not yet back, innermost last.
  static std::vector<FiberState*>& Chain() {
    static auto* chain = new std::vector<FiberState*>();
    return *chain;
  }

  static Pump* GetPump() {
    static Pump* pump = nullptr;
    static QCoreApplication* pumpApp = nullptr;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return nullptr;
    // A new application object brings a new event dispatcher that knows
    // none of the old pump's timers (tests make several in one process).
    if (!pump || pumpApp != app) {
      pump = new Pump();
      pumpApp = app;
    }
    return pump;
  }

  static int LoopLevel() { return QThread::currentThread()->loopLevel(); }

  static void RequestPass() {
    Pump* pump = GetPump();
    if (pump && pump->passTimer == 0) pump->passTimer = pump->startTimer(0, Qt::PreciseTimer);
  }

  static void ArmWake(Clock::time_point at) {
    Pump* pump = GetPump();
    if (!pump) return;
    if (pump->wakeTimer != 0) {
      if (pump->wakeTimerAt <= at) return;
      pump->killTimer(pump->wakeTimer);
      pump->wakeTimer = 0;
    }
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(at - Clock::now()).count();
    pump->wakeTimerAt = at;
    pump->wakeTimer = pump->startTimer(static_cast<int>(std::max<int64_t>(0, ms)), Qt::PreciseTimer);
  }

  static bool Ready(const FiberState& f, Clock::time_point now) {
    if (!f.active || f.onStack || f.suspended || !f.fiber) return false;
    return !f.sleeping || f.wakeAt <= now;
  }

  static void Forget(FiberState* f) {
    auto& threads = Threads();
    threads.erase(std::remove_if(threads.begin(), threads.end(),
                                 [f](const std::shared_ptr<FiberState>& s) { return s.get() == f; }),
                  threads.end());
  }

  // Switches to the fiber until it yields or ends.
  static void Resume(const std::shared_ptr<FiberState>& f) {
    // Should this fiber open a nested event loop, the next pass must already
    // be on its way so that the other threads keep running inside it.
    RequestPass();
    f->sleeping = false;
    f->onStack = true;
    f->resumeLoopLevel = LoopLevel();
    Chain().push_back(f.get());
    void* fakeStack = nullptr;
    startSwitch(&fakeStack, f->stackBottom, f->stackSize);
    f->fiber = std::move(f->fiber).resume();
    finishSwitch(fakeStack, nullptr, nullptr);
    auto& chain = Chain();
    chain.erase(std::find(chain.begin(), chain.end(), f.get()));
    f->onStack = false;
    if (!f->fiber) {
      f->active = false;
      f->killRequested = false;
      f->suspended = false;
      Forget(f.get());
    }
  }

  static void Pass() {
    // Every ready thread gets one turn; a thread started or woken meanwhile
    // waits for the next pass, so one pass never holds up the event loop for
    // longer than one turn of each thread.
    std::vector<std::shared_ptr<FiberState>> snapshot = Threads();
    Clock::time_point now = Clock::now();
    for (auto& f : snapshot) {
      if (Ready(*f, now)) Resume(f);
    }
    bool anyReady = false;
    Clock::time_point earliest = Clock::time_point::max();
    now = Clock::now();
    for (auto& f : Threads()) {
      if (!f->active || f->onStack || f->suspended) continue;
      if (f->sleeping && f->wakeAt > now) {
        earliest = std::min(earliest, f->wakeAt);
      } else {
        anyReady = true;
      }
    }
    if (anyReady) RequestPass();
    if (earliest != Clock::time_point::max()) ArmWake(earliest);
  }

  static FiberState* CurrentState() {
    auto& chain = Chain();
    if (chain.empty()) return nullptr;
    FiberState* top = chain.back();
    // Inside an event loop that the thread itself opened, the code that runs
    // is event handling, not the thread.
    if (top->resumeLoopLevel != LoopLevel()) return nullptr;
    return top;
  }

  static void Start(FiberState* f) {
    f->fiber = ctx::fiber(std::allocator_arg, RecordingStack{f}, [f](ctx::fiber&& caller) -> ctx::fiber {
      finishSwitch(nullptr, &f->callerBottom, &f->callerSize);
      f->caller = std::move(caller);
      try {
        if (!f->killRequested && f->owner) f->owner->Event_Run();
      } catch (const ThreadUnwind&) {
      } catch (const ctx::detail::forced_unwind&) {
        throw;
      } catch (...) {
        ReportException(std::current_exception());
      }
      startSwitch(nullptr, f->callerBottom, f->callerSize);
      return std::move(f->caller);
    });
  }

  static std::function<void(std::exception_ptr)>& Reporter() {
    static auto* reporter = new std::function<void(std::exception_ptr)>();
    return *reporter;
  }

  static void ReportException(std::exception_ptr error) {
    if (auto reporter = Reporter()) {
      try {
        reporter(error);
      } catch (...) {
      }
      return;
    }
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      qWarning("Thread ended by an exception: %s", e.what());
    } catch (...) {
      qWarning("Thread ended by an exception");
    }
  }

  // Unwinds a parked thread now.
  static void UnwindNow(const std::shared_ptr<FiberState>& f) {
    f->killRequested = true;
    // A fiber that never ran starts, sees the request and ends at once.
    if (f->fiber) Resume(f);
  }
};

Thread::Thread() : impl_(std::make_unique<Impl>()) {}

Thread::Thread(std::function<void()> body) : impl_(std::make_unique<Impl>()), body_(std::move(body)) {}

Thread::~Thread() {
  std::shared_ptr<FiberState> f = impl_->state;
  if (!f) return;
  if (f->active && !f->onStack) ThreadScheduler::UnwindNow(f);
  f->owner = nullptr;
  if (f->active) f->killRequested = true;  // inside a nested loop: it unwinds at its next yield
}

void Thread::Event_Run() {
  if (body_) body_();
}

void Thread::Run() {
  if (impl_->state && impl_->state->active) return;
  auto f = std::make_shared<FiberState>();
  f->owner = this;
  f->active = true;
  ThreadScheduler::Start(f.get());
  impl_->state = f;
  ThreadScheduler::Threads().push_back(f);
  ThreadScheduler::RequestPass();
}

void Thread::Kill() {
  std::shared_ptr<FiberState> f = impl_->state;
  if (!f || !f->active) return;
  f->killRequested = true;
  f->suspended = false;
  if (!f->onStack) ThreadScheduler::UnwindNow(f);
}

void Thread::Suspend() {
  std::shared_ptr<FiberState> f = impl_->state;
  if (!f || !f->active) return;
  f->suspended = true;
  if (ThreadScheduler::CurrentState() == f.get()) Yield();
}

void Thread::Resume() {
  std::shared_ptr<FiberState> f = impl_->state;
  if (!f || !f->active || !f->suspended) return;
  f->suspended = false;
  ThreadScheduler::RequestPass();
}

int Thread::State() const {
  const FiberState* f = impl_->state.get();
  if (!f || !f->active) return kNotRunning;
  if (f->suspended) return kSuspended;
  if (f->sleeping) return kSleeping;
  return kRunning;
}

int Thread::Priority() const { return impl_->priority; }

void Thread::SetPriority(int priority) { impl_->priority = priority; }

void Thread::Yield() {
  FiberState* f = ThreadScheduler::CurrentState();
  if (!f) return;
  if (f->killRequested) {
    // While destructors run during the unwinding, a yield must neither throw
    // again nor leave the unwinding half done.
    if (std::uncaught_exceptions() == 0) throw ThreadUnwind{};
    return;
  }
  startSwitch(&f->fakeStack, f->callerBottom, f->callerSize);
  f->caller = std::move(f->caller).resume();
  // Whoever resumed it this time may run on another stack than last time.
  finishSwitch(f->fakeStack, &f->callerBottom, &f->callerSize);
  if (f->killRequested && std::uncaught_exceptions() == 0) throw ThreadUnwind{};
}

void Thread::Sleep(int milliseconds) {
  FiberState* f = ThreadScheduler::CurrentState();
  auto until = Clock::now() + std::chrono::milliseconds(std::max(0, milliseconds));
  if (!f) {
    if (!QCoreApplication::instance()) {
      std::this_thread::sleep_until(until);
      return;
    }
    QEventLoop loop;
    QTimer::singleShot(std::max(0, milliseconds), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    return;
  }
  do {
    f->sleeping = true;
    f->wakeAt = until;
    ThreadScheduler::ArmWake(until);
    Yield();
  } while (Clock::now() < until);
  f->sleeping = false;
}

void Thread::SetExceptionReporter(std::function<void(std::exception_ptr)> reporter) {
  ThreadScheduler::Reporter() = std::move(reporter);
}

Thread* Thread::Current() {
  FiberState* f = ThreadScheduler::CurrentState();
  return f ? f->owner : nullptr;
}
