/*
 * Asks for the administrator password in a modal window and tests it by running sudo in a separate
 * bash. Constructor starts that bash and blocks in ShowModal; OK writes the test commands, and
 * ShellClass1_DataAvailable cuts the replies into lines for HandleLine, which answers the prompt
 * and judges the outcome. testing_ and answered_ record how far a test has come, and only output
 * after the attempt's mark counts. A wrong password leads through Reset back to waiting for input,
 * while acceptance, Cancel or a refused account starts Timer1, which stops the shell and closes
 * the window.
 */
#include "shell/AuthenticateWindow.h"

#include "core/App.h"
#include "core/DialogWindow.h"
#include "core/GlobalState.h"
#include "core/LanguageStrings.h"
#include "core/LogModule.h"
#include "core/PictureRoutines.h"
#include "core/Pictures.h"
#include "core/SubAppGlobals.h"
#include "platform/Thread.h"
#include "platform/VolumeServices.h"
#include "platform/gui/Picture.h"
#include "shell/ShellLaunch.h"
#include "shell/SudoLines.h"

using namespace gKestrelmoorGlobals1;
namespace L = gKestrelmoorLanguageStrings;

namespace {

const char kAdminAccessMessage[] =
    "This operation requires admin access. You are currently logged into this computer using an account with "
    "no admin privileges. Please use a different account or contact your administrator.";

// Shared by all dialogs of the run. An accepted password does not change it, so the reason of an
// earlier refusal stays readable.
gAuthenticateWindow::Refusal& LastRefusalOfRun() {
  static gAuthenticateWindow::Refusal refusal = gAuthenticateWindow::Refusal::None;
  return refusal;
}

// AuthenticatedShell.cpp reads this count through OpenCount and holds back its answers to sudo
// while it is above zero, so every increment needs exactly one decrement.
int& OpenDialogs() {
  static int count = 0;
  return count;
}

// Why a line could not go to the dialog's shell (a password holding a
// control character among them), never the line itself.
String WriteCutMessage(const std::string& trouble) {
  return SubAppGlobals::kApplication_Name() + " could not test the password: " + String(trouble) + ".";
}

// Counts across dialogs, not per window, so no two tests of a run share a mark.
int& Attempts() {
  static int count = 0;
  return count;
}

}  // namespace

WindowDesign gAuthenticateWindow::Design() {
  return {.title = L::kCaption_Authenticate(),
          .width = 430,
          .height = 220,
          .minWidth = 64,
          .minHeight = 64,
          .maxWidth = 32000,
          .maxHeight = 32000,
          .resizable = true,
          .frame = Frame::MovableModal,
          .placement = Placement::Default,
          .closeBox = true,
          .minimizeBox = true,
          .zoomBox = true};
}

// Code finds these controls by name and index, not by list position: "pb" 1 is OK and "pb" 0 is
// Cancel, "efield" 0 shows the user name and "efield" 1 takes the password. The captions end at 5
// + 156 = 161, just left of the fields at 167.
std::vector<ControlDesign> gAuthenticateWindow::Controls() {
  using K = ControlKind;
  const double size = 12;
  return {
      {.name = "Canvas1",
       .kind = K::Canvas,
       .left = 20,
       .top = 20,
       .width = 64,
       .height = 64,
       .locks = Lock::None,
       .tabIndex = 0,
       .acceptFocus = false,
       .eraseBackground = true},
      {.name = "efield",
       .index = 0,
       .kind = K::TextField,
       .left = 167,
       .top = 109,
       .width = 240,
       .height = 25,
       .locks = Lock::None,
       .tabIndex = 1,
       .fontSize = size,
       .textColor = 0x000000,
       .readOnly = true},
      {.name = "efield",
       .index = 1,
       .kind = K::TextField,
       .left = 167,
       .top = 141,
       .width = 240,
       .height = 25,
       .locks = Lock::None,
       .tabIndex = 2,
       .fontSize = size,
       .textColor = 0x000000,
       .password = true},
      {.name = "st",
       .index = 1,
       .kind = K::StaticText,
       .left = 5,
       .top = 110,
       .width = 156,
       .height = 20,
       .locks = Lock::None,
       .tabIndex = 3,
       .fontSize = size,
       .align = Align::Right,
       .caption = L::kCaption_UserName()},
      {.name = "st",
       .index = 2,
       .kind = K::StaticText,
       .left = 5,
       .top = 142,
       .width = 156,
       .height = 20,
       .locks = Lock::None,
       .tabIndex = 4,
       .fontSize = size,
       .align = Align::Right,
       .caption = L::kCaption_Password()},
      {.name = "pb",
       .index = 1,
       .kind = K::PushButton,
       .left = 305,
       .top = 175,
       .width = 100,
       .height = 30,
       .locks = Lock::None,
       .tabIndex = 5,
       .fontSize = size,
       .caption = L::kCaption_OK(),
       .isDefault = true},
      {.name = "pb",
       .index = 0,
       .kind = K::PushButton,
       .left = 167,
       .top = 175,
       .width = 100,
       .height = 30,
       .locks = Lock::None,
       .tabIndex = 6,
       .fontSize = size,
       .caption = L::kCaption_Cancel(),
       .isCancel = true},
      {.name = "st",
       .index = 0,
       .kind = K::StaticText,
       .left = 101,
       .top = 20,
       .width = 306,
       .height = 77,
       .locks = Lock::None,
       .tabIndex = 8,
       .fontSize = size,
       .bold = true,
       .align = Align::Left,
       .multiline = true},
  };
}

gAuthenticateWindow::gAuthenticateWindow()
    : Window(Design(), Controls()), questions_(ShellClass1, [this](const String& question) {
        // The sudo that asked is interrupted first, since it would otherwise go on waiting for an
        // answer while the message is shown.
        ShellLaunch::Interrupt(ShellClass1);
        GiveUpTest("Resetting Password from the Authentication Window This time from a question it cannot answer: \"" +
                       question + "\"",
                   "sudo asked \"" + question + "\", which " + SubAppGlobals::kApplication_Name() +
                       " cannot answer. The password could not be tested.");
      }) {
  if (AppBase* app = App()) SetMenuBar(app->GetMenuBar());
  Bind("Canvas1", &Canvas::Paint, &gAuthenticateWindow::Canvas1_Paint);
  Bind("pb", &PushButton::Action, &gAuthenticateWindow::pb_Action);
  AddMenuHandler("FileClose", &gAuthenticateWindow::_FileClose_Action);
  Timer1.SetMode(Timer::kModeOff);
  Timer1.SetPeriod(100);
  Timer1.SetAction([this] { Timer1_Action(); });
  ShellClass1.SetMode(InteractiveProcess::kModeSynchronous);
  ShellClass1.OnDataAvailable([this] { ShellClass1_DataAvailable(); });
}

gAuthenticateWindow::~gAuthenticateWindow() {
  // Timer, question watch and data handler all hold this object, so they are disconnected before
  // the shell closes and the members go.
  Timer1.SetMode(Timer::kModeOff);
  questions_.Stop();
  ShellClass1.OnDataAvailable(nullptr);
  ShellClass1.Close();
}

int gAuthenticateWindow::OpenCount() { return OpenDialogs(); }

gAuthenticateWindow::Refusal gAuthenticateWindow::LastRefusal() { return LastRefusalOfRun(); }

void gAuthenticateWindow::Constructor() {
  Get<StaticText>("st", 0)->SetText(
      L::kText_RequiresPassphrase().replaceAll("#kApplication_Name", SubAppGlobals::kApplication_Name()));
  // Shown only: the test is made as the user who runs the application.
  Get<TextField>("efield", 0)->SetText(SystemUsernameMBS());
  Get<TextField>("efield", 1)->SetFocus();
  // The constructor left the shell synchronous; a test needs output and input to alternate while
  // bash runs, so the mode changes before bash starts.
  ShellClass1.SetMode(InteractiveProcess::kModeInteractive);
  ShellLaunch::StartBash(ShellClass1);
  ++OpenDialogs();
  counted_ = true;
  ShowModal();
  // Event_Close normally has counted the dialog out by now; counted_ lets whichever of the two
  // comes first do it, and only once.
  if (counted_) --OpenDialogs();
  counted_ = false;
}

void gAuthenticateWindow::Canvas1_Paint(Canvas& canvas, Graphics& g) {
  PicturePtr icon = buttonicon();
  // The canvas takes the whole icon, scaled to its own size; without an icon or a masked picture
  // nothing is drawn.
  PicturePtr masked = gKestrelmoorGlobals1::Graphics_GetPicture(icon, buttoniconmask());
  if (!masked || !icon) return;
  g.DrawPicture(masked.get(), 0, 0, canvas.Width(), canvas.Height(), 0, 0, icon->Width(), icon->Height());
}

void gAuthenticateWindow::EnableButtons(bool enabled) {
  Get<PushButton>("pb", 0)->SetEnabled(enabled);
  Get<PushButton>("pb", 1)->SetEnabled(enabled);
}

void gAuthenticateWindow::pb_Action(PushButton& button) {
  if (button.Index() == 1) {
    // A copy is kept because Reset empties the field, and HandleLine needs the text later for the
    // prompt and for withholding echoes.
    tested_ = Get<TextField>("efield", 1)->Text();
    EnableButtons(false);
    // Unread output and the unended rest in buffer_ both go, so the new test starts with no
    // leftover text.
    ShellClass1.ReadAll();
    buffer_ = String();
    // Output before this line belongs to an earlier test (a sudo still
    // asking, its RETRY) and is not taken for this one's answer.
    attemptMark_ = "ATTEMPT-" + String::FromInt(++Attempts()) + "-" + SudoLines::PromptMarker();
    // Stays false until HandleLine sees the new mark come back; until then every line is logged at
    // most, never judged.
    testing_ = false;
    answered_ = false;
    // Stops a sudo of an earlier test still asking. Not before the first
    // test: a bash that has only just started may not handle the interrupt
    // yet, and would end from it.
    if (tried_) ShellLaunch::Interrupt(ShellClass1);
    tried_ = true;
    // "sudo -k" drops sudo's remembered login, so that an earlier success cannot stand in for the
    // typed password. The echoed mark then divides old output from new. RETRY follows a semicolon
    // and is printed whether sudo succeeds or not: after a success AUTHENTICATED comes first and
    // ends the test, so a RETRY seen during a test means failure.
    const bool written = ShellClass1.WriteLine("sudo -k") && ShellClass1.WriteLine("echo " + attemptMark_) &&
                         ShellClass1.WriteLine("export PS1=\"\";" + gSudo + "echo AUTHENTICATED;echo RETRY");
    if (!written)
      GiveUpTest("Resetting Password from the Authentication Window This time from a write cut short",
                 WriteCutMessage(ShellClass1.WriteTrouble()));
  } else if (button.Index() == 0) {
    result = false;
    gDoQuit = true;
    LastRefusalOfRun() = Refusal::Cancelled;
    Timer1.SetMode(Timer::kModeSingle);
  }
}

void gAuthenticateWindow::ShellClass1_DataAvailable() {
  buffer_ += ShellClass1.ReadAll();
  for (;;) {
    // Positions count from 1, and 0 means not found: for "abc\rde" end is 4, the line is the left
    // 3 characters and the rest starts at 5.
    int64_t end = buffer_.findExact("\r");
    String line;
    if (end > 0) {
      line = buffer_.left(end - 1);
      buffer_ = buffer_.mid(end + 1);
    } else if (SudoLines::IsPrompt(buffer_)) {
      // sudo waits at its prompt without a line end.
      line = buffer_;
      buffer_ = String();
    } else {
      questions_.Look(buffer_, testing_);
      return;  // the rest of the line comes with a later read
    }
    // The line has already left buffer_, so a call that arrives while HandleLine shows a message
    // does not handle it twice. The window may also have closed by then, hence the check that
    // follows.
    HandleLine(line);
    if (IsClosed()) return;
    Thread::Yield();
  }
}

// Returns the dialog to waiting for input after a failed test. Bash keeps running for the next OK,
// and a sudo still asking is left until that click interrupts it.
void gAuthenticateWindow::Reset(const String& logLine) {
  LogModule::Application_Log(logLine);
  questions_.Stop();
  gRootPass = kNoPasswordSupplied;
  testing_ = false;  // the rest of this test's output is not ours to answer
  Get<TextField>("efield", 1)->SetText("");
  EnableButtons(true);
}

void gAuthenticateWindow::GiveUpTest(const String& logLine, const String& message) {
  // The reset comes before the message, so no test counts as running while the message is open.
  Reset(logLine);
  gDialogFunctions::Global_Dialog(message);
}

// Judges one line of output. The order matters: lines with a password are dropped before logging,
// the mark is looked for before the testing_ check because it is what sets testing_, and refusals
// are tested before success.
void gAuthenticateWindow::HandleLine(const String& line) {
  std::vector<String> secrets{tested_};
  if (!IsNoPassword(gRootPass)) secrets.push_back(gRootPass);
  if (ShellLaunch::IsSecret(line, secrets)) {
    // The typed password echoed back (by a sudo that left the echo on, say):
    // never logged, never taken for one of sudo's lines.
    LogModule::Application_Log("Authentican Window Got a line *** (a line holding the password was withheld)");
    return;
  }
  LogModule::Application_Log("Authentican Window Got a line *** " + ShellLaunch::WithoutSecrets(line, secrets));
  // The whole trimmed line must equal the mark, so an echoed command such as "echo ATTEMPT-2-..."
  // does not begin the test. The mark is empty before the first OK, and a blank line would match
  // it without the second condition.
  if (line.trim().equalsExactly(attemptMark_) && !attemptMark_.empty()) {
    testing_ = true;
    answered_ = false;
    return;
  }
  if (!testing_) return;
  if (SudoLines::HoldsTryAgain(line) || (line.left(5) == "RETRY" && !result)) {
    Reset("Resetting Password from the Authentication Window");
  } else if (line.contains("Login incorrect")) {
    Reset("Resetting Password from the Authentication Window This time from login incorrect");
  } else if (SudoLines::IsAuthenticated(line)) {
    ShellClass1.SetMode(InteractiveProcess::kModeSynchronous);
    result = true;
    testing_ = false;
    // The shared password is set only here, after sudo has run its command with the typed one.
    gRootPass = tested_;
    Timer1.SetMode(Timer::kModeSingle);
  } else if (SudoLines::IsPrompt(line)) {
    // Once per test: a second prompt means the password was refused.
    if (!answered_) {
      // Set before the write, so that a further prompt in this test is never answered with the
      // same password again.
      answered_ = true;
      if (!ShellClass1.WriteLine(tested_)) {
        GiveUpTest("Resetting Password from the Authentication Window This time from a write cut short",
                   WriteCutMessage(ShellClass1.WriteTrouble()));
      }
    }
  } else if (SudoLines::RefusesAccount(line)) {
    LogModule::Application_Log("Resetting Password from Authenticate Window Data Available");
    testing_ = false;
    gRootPass = kNoPasswordSupplied;
    gDoQuit = true;
    // Flag and reason are stored before the message opens, so code running meanwhile already sees
    // the refusal. The timer starts only after the message call returns.
    LastRefusalOfRun() = Refusal::AccountNotAllowed;
    gDialogFunctions::Global_Dialog(kAdminAccessMessage);
    Timer1.SetMode(Timer::kModeSingle);
  }
}

void gAuthenticateWindow::StopShell() {
  questions_.Stop();
  ShellClass1.ReadAll();
  if (ShellClass1.IsRunning()) {
    // Interrupts a sudo that may still be reading the terminal; otherwise it could take the next
    // lines as a password instead of bash running them.
    ShellLaunch::Interrupt(ShellClass1);
    ShellClass1.WriteLine("sudo -k");
    ShellClass1.WriteLine("exit");
  }
  // Ends every process of the shell's session, sudo included.
  ShellClass1.Close();
}

void gAuthenticateWindow::Timer1_Action() {
  StopShell();
  // Must be set before Close, or Event_Close would take an accepted password for a Cancel and
  // reset result to false.
  finishing_ = true;
  Close();
}

bool gAuthenticateWindow::_FileClose_Action() {
  Close();
  return false;
}

void gAuthenticateWindow::Event_Close() {
  // Keeps a pending single shot from firing on a window that is already closing.
  Timer1.SetMode(Timer::kModeOff);
  if (!finishing_) {
    // The close box and File > Close count as Cancel.
    result = false;
    gDoQuit = true;
    LastRefusalOfRun() = Refusal::Cancelled;
  }
  StopShell();
  if (counted_) --OpenDialogs();
  counted_ = false;
}
