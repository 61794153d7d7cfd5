#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/SessionEnd.h"
#include "platform/String.h"

// A child process on a pseudo-terminal, driven from the event loop: the
// framework's interactive shell. The child's input and output are a terminal,
// so `sudo` prompts on it, and character 3 written without a line end
// interrupts the tool that runs in the foreground. The terminal is also the
// child's controlling terminal in a session of its own, which is what lets
// Close end every process started inside it.
//
// Output is collected as it arrives, with every line end turned into one CR,
// and announced through Event_DataAvailable; a prompt printed without a line
// end is announced too. When the child has ended and its last output is in,
// Event_Completed follows once. Both run on the event loop (also inside a
// nested modal loop) and may be re-entered from a modal window opened in
// their own handler.
class InteractiveProcess {
 public:
  // The framework's modes. Every process here is interactive; the mode is
  // kept for callers that switch it and read it back, and switching it while
  // the process runs changes nothing else.
  enum ModeCode { kModeSynchronous = 0, kModeAsynchronous = 1, kModeInteractive = 2 };

  InteractiveProcess();
  virtual ~InteractiveProcess();  // closes the process (see Close)
  InteractiveProcess(const InteractiveProcess&) = delete;
  InteractiveProcess& operator=(const InteractiveProcess&) = delete;

  int Mode() const { return mode_; }
  void SetMode(int mode) { mode_ = mode; }

  // The terminal echoes what is written, as a terminal does, unless this is
  // switched off. Takes effect on the running process and the next one.
  void SetTerminalEcho(bool on);

  // Starts the command line through `bash -c`. "bash" alone starts an
  // interactive shell that reads no start-up files (no user aliases or PATH
  // changes), has no line editor (what is written is echoed once, by the
  // terminal) and starts with an empty prompt. A process that still runs
  // is closed first. False when no terminal or process could be made.
  bool Execute(const String& commandLine);
  bool Execute(const String& commandLine, const String& arguments);  // joined by a blank
  // Starts a program directly, without a shell word ever being parsed.
  bool ExecuteProgram(const String& program, const std::vector<String>& arguments);

  // Write the text as is (no line end; LF may end lines in it), or followed
  // by LF. False when it could not go out whole, with the reason in
  // WriteTrouble (and reported, see ChildProcess.h): a line that holds a
  // control character (TerminalLine.h) is refused unwritten, since the
  // terminal or the shell would act on it; so is a line longer than the
  // terminal holds, since the terminal would silently cut it; a child that
  // takes in nothing for kWriteStallSeconds gets the rest of the text dropped
  // rather than the application frozen. True when all of it went out, or
  // when there is no process.
  static constexpr int kWriteStallSeconds = 5;
  bool Write(const String& text);
  bool WriteLine(const String& text);
  // The terminal's interrupt character on its own, the one control
  // character ever written: it stops the tool in the foreground.
  static constexpr char kInterruptCharacter = 3;
  bool WriteInterrupt();
  // Why the last write that failed did (never the text itself).
  const std::string& WriteTrouble() const;
  // All output received since the last call, line ends as CR.
  String ReadAll();
  // The same, added to the end of out. The process keeps room for the next
  // output (the room out had, when out was empty): a long output then passes
  // through memory already in use, not through new pages at every read.
  void ReadAllInto(std::string& out);
  // Takes in what the process has written and whether it has ended, and
  // raises the events for it now instead of at the next event-loop pass.
  void Poll();
  // Ends the process and every process of its session: hang-up and
  // termination signals first, then SIGKILL to whatever is left after a short
  // grace, and reaps the child. Raises no event. Output not yet read is kept.
  void Close();
  // Ends the process as Close does without waiting for it on this thread:
  // the process leaves this object at once (IsRunning is false and a new one
  // may be started) and a worker ends it, after the farewell's writes (see
  // SessionEnd.h). Raises no event.
  void CloseInBackground(SessionEnd::Farewell farewell = {});

  // The child's process id; 0 when there is none or once it has ended.
  int PID() const;
  // The process group that has the terminal now, whose members read what is
  // written; 0 when there is no terminal or it cannot be told.
  int ForegroundGroup() const;
  bool IsRunning() const;
  // The exit status as a shell reports it, once the child has ended; -1 before.
  int ExitCode() const { return exitCode_; }

  // Handlers for callers that do not subclass.
  void OnDataAvailable(std::function<void()> handler) { onDataAvailable_ = std::move(handler); }
  void OnCompleted(std::function<void()> handler) { onCompleted_ = std::move(handler); }

 protected:
  virtual void Event_DataAvailable();
  virtual void Event_Completed();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int mode_ = kModeInteractive;
  int exitCode_ = -1;
  std::function<void()> onDataAvailable_;
  std::function<void()> onCompleted_;

  bool TooLongForTheTerminal(const String& text) const;
  bool WriteBytes(const String& text);
  bool Refuse(const std::string& trouble);
  bool Start(const std::string& path, const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv);
  // readNow: what the terminal holds at this moment too, not only what
  // the reader took in so far.
  void TakeOutput(bool announce, bool readNow = false);
  void CheckExit();
  void Complete();
  bool ReapChild(bool wait);
  SessionEnd::Child TakeChild();
  friend struct InteractiveProcessAccess;
};
