#pragma once

class Thread;

namespace gKestrelmoorGlobals1 {

// (Re)starts a worker thread: an active one is killed first, the priority is
// set to 10, and the thread runs again from the beginning once it reads as
// not running. A null thread is ignored.
void Thread_Run(Thread* thread);

}  // namespace gKestrelmoorGlobals1
