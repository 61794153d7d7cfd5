#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/InteractiveProcess.h"
#include "platform/String.h"
#include "platform/gui/Event.h"

// The privileged shell: an interactive bash that authenticates once with
// sudo, runs the commands its owner queued one after the other, answers
// sudo's password prompts with gRootPass (asking the user through the
// password dialog when no usable password is known), and hands every other
// output line to its owner through GotLine.
//
// The owner fills commandslist, calls Initialise, handles GotLine (and
// ReadyToStart when it queues nothing and writes its command itself) and
// calls KillYourself(reason) to stop it. A queued command is written only
// once the authentication has succeeded: the first when the authentication
// line has ended ("PROCESSEDAUTHENTICATION" after "AUTHENTICATED"), each
// later one on "DONEXT", with ";echo DONEXT" appended.
class gAuthenticatedShell : public InteractiveProcess {
 public:
  gAuthenticatedShell();
  ~gAuthenticatedShell() override;

  void Initialise();
  void KillYourself(const String& reason);
  // True when line begins with marker, byte for byte.
  static bool CheckLine(const String& line, const String& marker);
  void ProcessData();
  // Releases the next queued command as if one had ended.
  void Tickle();
  // Interrupts the running tool (character 3). bash then drops the rest of
  // that command line, its "echo DONEXT" included: an owner that wants the
  // queue to go on calls Tickle afterwards.
  void Interrupt();

  Event<void(gAuthenticatedShell&, const String&)> GotLine;
  Event<void(gAuthenticatedShell&)> Done;
  Event<void(gAuthenticatedShell&)> ReadyToStart;

  std::vector<String> commandslist;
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

  bool HandleLine(const String& line);  // false: this instance is gone
  void SendWrite(const String& text);
  void SendLine(const String& text);
  void StartQueue();
  void Resolve();
  void AskForPassword();
  void Refused();
  void RefuseAccount();
  void Quit();

  String buffer_;
  Waiting waiting_ = Waiting::None;
  bool startPending_ = false;  // authenticated; the queue starts when the line has ended
  String lastSent_;            // the password last written to a prompt of this shell
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  friend struct ShellRegistry;
};
