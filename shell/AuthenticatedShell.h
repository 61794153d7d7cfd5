#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/InteractiveProcess.h"
#include "platform/String.h"
#include "platform/gui/Event.h"
#include "platform/gui/Window.h"
#include "shell/SudoQuestion.h"

// The privileged shell: an interactive bash that authenticates once with
// sudo, runs the commands its owner queued one after the other, answers
// sudo's password prompts with gRootPass (asking the user through the
// password dialog when no usable password is known), and hands every other
// output line to its owner through GotLine.
//
// The owner fills commandslist, calls Initialise, handles GotLine (and
// ReadyToStart when it queues nothing and writes its command itself, GotError
// to tell the user why the shell gave up) and calls KillYourself(reason) to
// stop it. A queued command is written only once the authentication line has
// ended ("PROCESSEDAUTHENTICATION") with a password known to sudo: the first
// then, each later one on "DONEXT", with ";echo DONEXT" appended.
//
// The administrator password goes only to a sudo that still waits at a
// prompt carrying this run's marker, and no output line that holds a
// password this shell has written reaches the owner or the log.
class gAuthenticatedShell : public InteractiveProcess {
 public:
  gAuthenticatedShell();
  ~gAuthenticatedShell() override;

  void Initialise();
  // Stops the shell and every tool it runs. It answers at once: the shell
  // is stopped for its owner (Done is raised, and Initialise starts a new
  // one), while the processes are ended on a worker, since a tool sitting in
  // a device read only dies once the read returns. whenGone runs on the event
  // loop once they are gone (or given up), whether or not this object still
  // exists.
  void KillYourself(const String& reason, std::function<void()> whenGone = {});
  // True when line begins with marker, byte for byte.
  static bool CheckLine(const String& line, const String& marker);
  // True for the lines the authentication line prints ("AUTHENTICATED",
  // "AUTHENTIKILL", "PROCESSEDAUTHENTICATION"), which owners also get: they
  // come from the shell, never from a tool.
  static bool IsAuthenticationMarker(const String& line);
  void ProcessData();
  // Releases the next queued command as if one had ended.
  void Tickle();
  // Interrupts the running tool (character 3). bash then drops the rest of
  // that command line, its "echo DONEXT" included: an owner that wants the
  // queue to go on calls Tickle afterwards.
  void Interrupt();
  // The process's writes, watched by the shell: a text that cannot be
  // written whole (the program reading the terminal has stopped taking in
  // its input) is logged, stops the shell and raises GotError; false then.
  bool Write(const String& text);
  bool WriteLine(const String& text);

  // The line is the owner's: a handler may move it away, so that a long one
  // (a free-space map of millions of segments) is kept without a copy.
  Event<void(gAuthenticatedShell&, String&)> GotLine;
  Event<void(gAuthenticatedShell&)> Done;
  Event<void(gAuthenticatedShell&)> ReadyToStart;
  // The shell could not go on with its work: a command line or an answer
  // could not be written whole, sudo asked something that only a person can
  // answer, or no administrator password is known and none is asked for (the
  // password dialog was cancelled). Raised once the shell has stopped itself
  // (after its Done), with a message for the user that says what happened;
  // the log has it too. Without a handler the message is shown in a dialog,
  // except the one for a cancelled password dialog: the user knows it.
  Event<void(gAuthenticatedShell&, const String&)> GotError;

  // The window whose work the shell does: the password dialog, and what the
  // owner asks or tells from the shell's events, come up over it.
  void SetWindow(Window* window) { window_ = window; }

  std::vector<String> commandslist;
  // The owner's work as the user knows it ("The scan"), for the message that
  // tells why it could not run without an administrator password.
  String Task;
  bool KillWhenDone = true;
  bool passaccepted = false;
  bool killing = false;
  bool opendialog = false;
  bool failed = false;
  bool processing = false;
  double overflow = 0;

  // How the run is ended when the account may not use sudo; tests replace it.
  static void SetQuitHandler(std::function<void()> quit);

 protected:
  void Event_DataAvailable() override;
  void Event_Completed() override;

 private:
  enum class Waiting { None, Prompt, NoAnswer };
  // Where the authentication line of the latest Initialise stands.
  enum class Authentication { None, Pending, Accepted, Settled };

  bool HandleLine(String& line);  // false: this instance is gone
  std::vector<String> Secrets() const;
  void HandOn(String& line);
  bool Deliver(const String& text, const String& shown);
  void SendWrite(const String& text);
  void SendLine(const String& text);
  void SendPassword();
  void StartQueue();
  void Resolve();
  void AuthenticationEnded();
  void EndedUnanswered();
  void AskForPassword();
  void Refused();
  void RefuseAccount();
  void Fail(const String& logLine, const String& message);
  void EndWithoutPassword(const String& reason);
  void Quit();
  void EndInBackground(bool running, std::function<void()> whenGone);

  void TakeLines();
  bool NextLine(String& line);
  String PendingTail() const;

  std::string buffer_;  // output after the last line end (never holds one)
  // Complete lines, each ended by CR; those before next_ were handled.
  std::string lines_;
  size_t next_ = 0;
  static constexpr size_t kHandledKept = 1024 * 1024;  // handled lines dropped from the front past this
  static constexpr size_t kLongLine = 1024 * 1024;     // an unended line this long grows fourfold
  Waiting waiting_ = Waiting::None;
  Authentication authentication_ = Authentication::None;
  String lastSent_;             // the password last written to a prompt of this shell
  std::vector<String> sent_;    // every password this shell has written: lines holding one are withheld
  bool answerRefused_ = false;  // sudo counted the last answer as an incorrect attempt
  bool sudoAsking_ = false;     // a sudo attempt runs and its command's output has not begun
  bool followsPrompt_ = false;  // the line handled last was sudo's prompt
  // Whether a password this shell wrote may still be read by something other
  // than sudo and echoed back: from the write until sudo shows it took it in;
  // for the rest of the shell's life once sudo gave up without taking it.
  enum class EchoRisk { None, AfterWrite, Lasting };
  EchoRisk echoRisk_ = EchoRisk::None;
  void NoteEchoRisk(const String& line);
  SudoQuestionWatch questions_;  // sudo asking what no answer of ours fits
  QPointer<Window> window_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  friend struct ShellRegistry;
};
