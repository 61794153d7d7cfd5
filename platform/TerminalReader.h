#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/ChildProcess.h"

// Takes in a terminal's output from its master side. A terminal holds only a
// few kilobytes: a child that writes fast waits on it at every turn of the
// event loop that goes to handling what it wrote before. With a thread of its
// own the reader drains the terminal in the meantime, so the child goes on
// writing while the owner handles the output already read.
//
// The output is kept with every line end turned into one CR (see
// LineEndConverter) until the owner takes it. The wake descriptor is readable
// while output, or the terminal's end, waits to be taken: an event loop
// watches it. Without the thread (threaded false) nothing is read until Take
// is asked to read.
class TerminalReader {
 public:
  // master is non-blocking and stays open (and owned by the caller).
  TerminalReader(int master, bool threaded);
  ~TerminalReader();  // stops the thread
  TerminalReader(const TerminalReader&) = delete;
  TerminalReader& operator=(const TerminalReader&) = delete;

  int WakeDescriptor() const { return wake_; }

  struct Taken {
    bool got = false;     // output was added to out
    bool more = false;    // output is still waiting (the wake descriptor stays readable)
    bool closed = false;  // every holder of the other side has let go, and all it wrote was taken
  };
  // Adds up to most bytes of the waiting output to out. readNow first reads
  // whatever the terminal holds at this moment.
  Taken Take(std::string& out, size_t most, bool readNow);

 private:
  void Run();
  bool ReadAvailable(size_t most);  // with mutex_ held; true once the terminal is closed
  void Signal();                    // with mutex_ held
  void Unsignal();                  // with mutex_ held

  const int master_;
  int wake_ = -1;  // eventfd: readable while signalled_
  int stop_ = -1;  // eventfd: ends the thread's wait
  std::mutex mutex_;
  std::condition_variable room_;  // the thread waits here while it holds its most
  std::string waiting_;           // read, not yet taken
  size_t taken_ = 0;              // bytes at the front of waiting_ already taken
  LineEndConverter lineEnds_;
  bool closed_ = false;
  bool signalled_ = false;
  bool stopping_ = false;
  std::thread thread_;
};
