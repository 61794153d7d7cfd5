#include "core/ThreadRun.h"

#include "platform/Thread.h"

namespace gKestrelmoorGlobals1 {

void Thread_Run(Thread* thread) {
  if (thread == nullptr) return;
  if (thread->State() < Thread::kNotRunning) thread->Kill();
  thread->SetPriority(10);
  // A thread that has not finished unwinding is left alone rather than run
  // twice.
  if (thread->State() == Thread::kNotRunning) thread->Run();
}

}  // namespace gKestrelmoorGlobals1
