#pragma once

#include <vector>

#include "platform/InteractiveProcess.h"
#include "platform/String.h"
#include "platform/Timer.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Window.h"
#include "shell/SudoQuestion.h"

// The administrator-password dialog. It never hands back an untested
// password: OK runs sudo in a bash of the dialog's own, with the user's
// rights, and the dialog closes with result true only once that sudo has
// accepted the typed password, which is then in gRootPass. Cancel, the close
// box and File > Close end it with result false and set gDoQuit; so does an
// account that may not use sudo, after the administrator-access message.
class gAuthenticateWindow : public Window {
 public:
  gAuthenticateWindow();
  ~gAuthenticateWindow() override;
  static WindowDesign Design();
  static std::vector<ControlDesign> Controls();

  // Fills the window, starts its shell, shows it modally and returns once it
  // has closed.
  void Constructor();

  bool result = false;

  // Password dialogs open at this moment, across the run.
  static int OpenCount();
  // Why the last dialog of the run that closed without a password did so.
  enum class Refusal { None, Cancelled, AccountNotAllowed };
  static Refusal LastRefusal();

  void Canvas1_Paint(Canvas& canvas, Graphics& g);
  void pb_Action(PushButton& button);
  void Timer1_Action();
  void ShellClass1_DataAvailable();
  bool _FileClose_Action();
  void Event_Close() override;

  InteractiveProcess ShellClass1;
  Timer Timer1;

 private:
  void HandleLine(const String& line);
  void Reset(const String& logLine);
  // The test cannot go on (a write cut short, a question sudo asked that no
  // password answers): back to Waiting, and the user is told why.
  void GiveUpTest(const String& logLine, const String& message);
  void StopShell();
  void EnableButtons(bool enabled);

  String buffer_;          // output after the last line end, carried to the next read
  String tested_;          // the password under test; gRootPass only once accepted
  String attemptMark_;     // the line that opens the output of the latest test
  bool testing_ = false;   // a test runs and its output has begun
  bool answered_ = false;  // its prompt has had the password
  bool tried_ = false;     // a test was started before
  bool finishing_ = false;
  bool counted_ = false;
  SudoQuestionWatch questions_;
};
