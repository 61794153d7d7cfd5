#include "shell/AuthenticatedShell.h"

#include <algorithm>
#include <exception>

#include <QCoreApplication>
#include <QTimer>

#include "base/Text.h"
#include "core/DialogWindow.h"
#include "core/GlobalState.h"
#include "core/LogModule.h"
#include "core/SubAppGlobals.h"
#include "platform/gui/Application.h"
#include "shell/AuthenticateWindow.h"
#include "shell/ProcessTree.h"
#include "shell/ShellLaunch.h"
#include "shell/ShellTexts.h"
#include "shell/SudoLines.h"

using namespace gKestrelmoorGlobals1;

namespace {

const char kAdminAccessMessage[] =
    "This operation requires admin access. You are currently logged into this computer using an account with "
    "no admin privileges. Please use a different account or contact your administrator.";

std::function<void()>& QuitHandler() {
  static std::function<void()> handler = [] { Application::Quit(); };
  return handler;
}

void Log(const String& message) { LogModule::Application_Log(message); }

}  // namespace

// Every living shell, so that a password dialog that closes can let the
// other shells answer the prompts they were holding for it.
struct ShellRegistry {
  static std::vector<gAuthenticatedShell*>& All() {
    static std::vector<gAuthenticatedShell*> shells;
    return shells;
  }
  static void ResolveAll() {
    std::vector<gAuthenticatedShell*> shells = All();
    for (gAuthenticatedShell* shell : shells) {
      if (std::find(All().begin(), All().end(), shell) == All().end()) continue;  // gone meanwhile
      Window::Acting acting(shell->window_.data());
      shell->Resolve();
    }
  }
};

gAuthenticatedShell::gAuthenticatedShell()
    : questions_(*this, [this](const String& question) {
        Fail("sudo asked \"" + question + "\", which this shell cannot answer",
             "sudo asked \"" + question + "\", which " + SubAppGlobals::kApplication_Name() +
                 " cannot answer. The task that needed administrator rights was stopped.");
      }) {
  ShellRegistry::All().push_back(this);
}

gAuthenticatedShell::~gAuthenticatedShell() {
  std::erase(ShellRegistry::All(), this);
  alive_.reset();
  questions_.Stop();
  // A shell dropped without being stopped still leaves nothing running.
  killing = true;
  EndInBackground(false, {});
}

void gAuthenticatedShell::SetQuitHandler(std::function<void()> quit) {
  QuitHandler() = quit ? std::move(quit) : [] { Application::Quit(); };
}

void gAuthenticatedShell::Quit() {
  if (auto quit = QuitHandler()) quit();
}

bool gAuthenticatedShell::CheckLine(const String& line, const String& marker) {
  if (line.len() < marker.len()) return false;
  return line.bytes().compare(0, marker.bytes().size(), marker.bytes()) == 0;
}

bool gAuthenticatedShell::IsAuthenticationMarker(const String& line) {
  return CheckLine(line, "AUTHENTICATED") || CheckLine(line, "AUTHENTIKILL") ||
         CheckLine(line, "PROCESSEDAUTHENTICATION");
}

void gAuthenticatedShell::Initialise() {
  Log("Initializing a new authenticated shell");
  SetMode(kModeInteractive);
  if (!IsRunning()) {
    buffer_.clear();
    lines_.clear();
    next_ = 0;
    waiting_ = Waiting::None;
    ShellLaunch::StartBash(*this);
    Log("Starting Bash");
  }
  const String authentication =
      gCDBuild ? String("echo AUTHENTICATED ; echo AUTHENTIKILL ; echo PROCESSEDAUTHENTICATION")
               : gSudo + "echo AUTHENTICATED ; sudo -k ; echo AUTHENTIKILL ; echo PROCESSEDAUTHENTICATION";
  Log("@@@ " + authentication);
  authentication_ = Authentication::Pending;
  answerRefused_ = false;
  SendLine("export PS1=\"\"");
  SendLine("export PS1=\"\"");
  SendLine(authentication);
}

bool gAuthenticatedShell::Deliver(const String& text, const String& shown) {
  if (InteractiveProcess::Write(text)) return true;
  // A process that has ended lost the text with everything else; its end is
  // reported through the completed event.
  if (killing || !IsRunning()) return false;
  constexpr int kShownBytes = 200;  // enough to tell the line; a long text is cut
  const String trouble(WriteTrouble());
  Fail("Write cut short (" + trouble + "): " + (shown.len() > kShownBytes ? shown.left(kShownBytes) + "..." : shown),
       SubAppGlobals::kApplication_Name() + " could not pass a command on to its privileged shell whole: " + trouble +
           ". The task that needed administrator rights was stopped.");
  return false;
}

bool gAuthenticatedShell::Write(const String& text) {
  // A line that starts a sudo opens an attempt that may ask something.
  if (!gSudo.empty() && text.findExact(gSudo) > 0) sudoAsking_ = true;
  return Deliver(text, text);
}

bool gAuthenticatedShell::WriteLine(const String& text) {
  if (!gSudo.empty() && text.findExact(gSudo) > 0) sudoAsking_ = true;
  return Deliver(text + String("\n"), text);
}

void gAuthenticatedShell::SendWrite(const String& text) {
  if (killing || !IsRunning()) return;
  Write(text);
}

void gAuthenticatedShell::SendLine(const String& text) {
  if (killing || !IsRunning()) return;
  WriteLine(text);
}

void gAuthenticatedShell::SendPassword() {
  if (killing || !IsRunning()) return;
  lastSent_ = gRootPass;
  if (echoRisk_ == EchoRisk::None) echoRisk_ = EchoRisk::AfterWrite;
  if (std::find(sent_.begin(), sent_.end(), gRootPass) == sent_.end()) sent_.push_back(gRootPass);
  Deliver(gRootPass + String("\n"), "(the password)");
}

void gAuthenticatedShell::Tickle() { SendLine("echo DONEXT"); }

void gAuthenticatedShell::Interrupt() {
  if (killing || !IsRunning()) return;
  ShellLaunch::Interrupt(*this);
}

void gAuthenticatedShell::Event_DataAvailable() {
  Window::Acting acting(window_.data());
  ProcessData();
}

void gAuthenticatedShell::Event_Completed() {
  std::weak_ptr<int> alive = alive_;
  Window::Acting acting(window_.data());
  ProcessData();
  if (alive.expired()) return;
  questions_.Stop();
  Done(*this);
}

// Moves every complete line of the output read so far to the end of lines_,
// leaving only the unended rest in buffer_. Only the newly read bytes are
// searched for a line end: a long line arriving in many reads (a free-space
// map of millions of segments) costs each byte one look, not one per read.
// The buffers keep their room from read to read, and a long line is never
// copied whole: new memory costs far more than a copy into memory in use.
void gAuthenticatedShell::TakeLines() {
  const size_t searched = buffer_.size();
  ReadAllInto(buffer_);
  const size_t endInNew = std::string_view(buffer_).substr(searched).rfind('\r');
  if (endInNew == std::string_view::npos) {
    // A long unended line gets room for four times its size, not the usual
    // two: each move to a larger room puts the whole line into new memory.
    if (buffer_.size() >= kLongLine && buffer_.capacity() - buffer_.size() < kLongLine)
      buffer_.reserve(4 * buffer_.size());
    return;
  }
  const size_t lastEnd = searched + endInNew;
  // Lines handled leave the front only now and then, not one at a time.
  base::DropTakenFront(lines_, next_, kHandledKept);
  if (lines_.empty()) {
    lines_.swap(buffer_);
    buffer_.assign(lines_, lastEnd + 1);
    lines_.resize(lastEnd + 1);
  } else {
    lines_.append(buffer_, 0, lastEnd + 1);
    buffer_.erase(0, lastEnd + 1);
  }
}

// The next complete line, into line; false when there is none.
bool gAuthenticatedShell::NextLine(String& line) {
  if (next_ >= lines_.size()) return false;
  const size_t end = lines_.find('\r', next_);
  if (next_ == 0 && end >= lines_.size() - end - 1) {
    // A first line longer than all that follows it (the long one above,
    // say) goes without a copy: what follows is copied instead.
    std::string rest = lines_.substr(end + 1);
    lines_.resize(end);
    line = String::FromBytes(std::move(lines_));
    lines_ = std::move(rest);
    return true;
  }
  line.AssignBytes(std::string_view(lines_).substr(next_, end - next_));
  next_ = end + 1;
  return true;
}

// The end of the unended output, where sudo's prompt or question stands: a
// prompt is short, so a long unended line is not searched whole at each read.
String gAuthenticatedShell::PendingTail() const {
  constexpr size_t kPromptTail = 512;
  return String::FromBytes(buffer_.size() > kPromptTail ? buffer_.substr(buffer_.size() - kPromptTail) : buffer_);
}

void gAuthenticatedShell::ProcessData() {
  std::weak_ptr<int> alive = alive_;
  try {
    TakeLines();
    // One string for every line of this pass: its room is used again.
    String line;
    for (;;) {
      if (killing) return;
      // The line leaves the queue before its rule runs, so a pass that runs
      // meanwhile (inside the password dialog's loop) never handles it again.
      if (!NextLine(line)) {
        // sudo prints its prompt without a line end and then waits.
        const String tail = PendingTail();
        if (SudoLines::IsPrompt(tail)) {
          lines_.clear();  // every line before it was handled
          next_ = 0;
          lines_ += buffer_;
          lines_ += '\r';
          buffer_.clear();
          continue;
        }
        questions_.Look(tail, sudoAsking_);
        return;
      }
      const std::vector<String> secrets = Secrets();
      if (ShellLaunch::IsSecret(line, secrets)) {
        // A password echoed back (by a sudo that left the echo on, say).
        Log("### (a line holding the password was withheld)");
      } else {
        if (LogModule::Enabled()) Log("### " + ShellLaunch::WithoutSecrets(line, secrets));
        if (!HandleLine(line) || alive.expired()) return;
      }
      TakeLines();
    }
  } catch (...) {
    if (alive.expired()) return;
    Poll();
    if (!alive.expired() && gDoQuit) Quit();
  }
}

bool gAuthenticatedShell::HandleLine(String& line) {
  std::weak_ptr<int> alive = alive_;
  const bool promptLineEnd = SudoLines::EndsPromptLine(line, followsPrompt_);
  followsPrompt_ = false;
  if (promptLineEnd) return true;
  NoteEchoRisk(line);
  if (SudoLines::EndsAttempt(line)) {
    // The sudo that asked waits no longer: a prompt of its that is still
    // held for a dialog must not be answered later, when bash or the next
    // tool reads the terminal.
    if (waiting_ == Waiting::Prompt) waiting_ = Waiting::None;
    sudoAsking_ = false;
    if (SudoLines::GaveUpAfterRefusals(line) && !lastSent_.empty()) answerRefused_ = true;
  }
  if (SudoLines::IsPrompt(line)) {
    waiting_ = Waiting::Prompt;
    sudoAsking_ = true;
    followsPrompt_ = true;
    Resolve();
  } else if (SudoLines::BeginsTryAgain(line)) {
    Refused();
  } else if (CheckLine(line, "AUTHENTIKILL") && !passaccepted) {
    EndedUnanswered();
  } else if (SudoLines::IsAuthenticated(line)) {
    passaccepted = true;
    waiting_ = Waiting::None;
    // The queue starts once the authentication line has ended: while sudo
    // still runs its command it passes what is written on to that command
    // (use_pty), and the first queued command would be lost.
    if (authentication_ == Authentication::Pending) authentication_ = Authentication::Accepted;
  } else if (authentication_ != Authentication::None && CheckLine(line, "PROCESSEDAUTHENTICATION")) {
    HandOn(line);
    if (!alive.expired() && !killing) AuthenticationEnded();
  } else if (CheckLine(line, "DONEXT") || line.right(8) == "$ DONEXT") {
    if (!commandslist.empty()) {
      Log("!!! " + commandslist.front());
      String command = commandslist.front();
      commandslist.erase(commandslist.begin());
      SendLine(command + ";echo DONEXT");
    } else if (IsRunning() && !killing) {
      SendWrite("echo ALLDONE");
      SendLine(KillWhenDone ? gSudoKill : String());
      if (alive.expired()) return false;
      Done(*this);
    }
  } else if (SudoLines::RefusesAccount(line)) {
    RefuseAccount();
  } else {
    // The command's own output has begun: its sudo asks nothing more.
    if (!base::Trim(line.bytes()).empty()) sudoAsking_ = false;
    HandOn(line);
  }
  return !alive.expired();
}

// The passwords this shell has written, and the one it would write now.
std::vector<String> gAuthenticatedShell::Secrets() const {
  std::vector<String> secrets = sent_;
  if (!IsNoPassword(gRootPass)) secrets.push_back(gRootPass);
  return secrets;
}

// What a line after a password write tells of where the password went.
// sudo took it in when it says the answer was wrong or when the command it
// guarded begins its output; it did not when it gave up some other way (timed
// out) or when the shell's markers come without its command having run: the
// password then still waits in the terminal for whatever reads next (bash,
// a tool), which may print it back at any later time.
void gAuthenticatedShell::NoteEchoRisk(const String& line) {
  if (echoRisk_ != EchoRisk::AfterWrite || line.trim().empty()) return;
  if (ShellLaunch::HoldsSecret(line, Secrets())) return;  // an echo: withheld below, still at risk
  if (SudoLines::BeginsTryAgain(line) || SudoLines::GaveUpAfterRefusals(line) || SudoLines::IsAuthenticated(line)) {
    echoRisk_ = EchoRisk::None;
  } else if (SudoLines::EndsAttempt(line)) {
    echoRisk_ = EchoRisk::Lasting;
  } else {
    echoRisk_ = EchoRisk::None;  // the guarded command's own output
  }
}

// Raises GotLine, unless the line may echo a password this shell wrote (see
// NoteEchoRisk): such a line never reaches the owner. Once sudo has taken the
// password in, the tools' lines are their own text, which never saw the
// password: one that holds its letters by chance (a short password inside a
// device path, say) is handed on, since withholding it would lose found files.
void gAuthenticatedShell::HandOn(String& line) {
  // The shell's own markers are fixed texts that tell nothing of a password
  // that happens to lie within them, and owners wait for them.
  const bool marker = CheckLine(line, "ALLDONE") || IsAuthenticationMarker(line);
  if (!marker && echoRisk_ != EchoRisk::None && ShellLaunch::HoldsSecret(line, Secrets())) {
    Log("A line holding the password was withheld from the owner");
    return;
  }
  // Most lines have no blanks to trim: those go on without a copy.
  if (base::Trim(line.bytes()).size() == line.bytes().size()) {
    GotLine(*this, line);
  } else {
    String trimmed = line.trim();
    GotLine(*this, trimmed);
  }
}

// The authentication line has ended ("PROCESSEDAUTHENTICATION").
void gAuthenticatedShell::AuthenticationEnded() {
  const Authentication outcome = authentication_;
  authentication_ = Authentication::None;
  if (outcome == Authentication::Accepted) {
    StartQueue();
  } else if (outcome == Authentication::Pending) {
    // sudo gave up after an answer (refused, or its prompt held for a dialog
    // timed out): go on as after an authentication that got no answer.
    waiting_ = Waiting::NoAnswer;
    Resolve();
  }
}

// The authentication line reached "AUTHENTIKILL" before sudo accepted or
// refused anything: no prompt is waiting, so a password must not be written.
void gAuthenticatedShell::EndedUnanswered() {
  authentication_ = Authentication::Settled;
  // Only this shell's own answer, counted by sudo as incorrect, shows that
  // the shared password is wrong; a sudo that timed out or refused the user
  // says nothing about it. A password that another dialog has accepted
  // since stays.
  if (!gDoQuit && answerRefused_ && gRootPass.equalsExactly(lastSent_)) gRootPass = kNoPasswordSupplied;
  waiting_ = Waiting::NoAnswer;
  Resolve();
}

void gAuthenticatedShell::StartQueue() {
  if (commandslist.empty()) {
    ReadyToStart(*this);
    return;
  }
  String command = commandslist.front();
  Log(command);
  commandslist.erase(commandslist.begin());
  SendLine(command + ";echo DONEXT");
}

// sudo refused the password this shell sent and asks again.
void gAuthenticatedShell::Refused() {
  passaccepted = true;
  // Known to be wrong now, so it is never sent again. A password another
  // shell's dialog has accepted since stays.
  if (!lastSent_.empty() && gRootPass.equalsExactly(lastSent_)) gRootPass = kNoPasswordSupplied;
  lastSent_ = String();
  if (gDoQuit && IsNoPassword(gRootPass)) {
    EndWithoutPassword("Internal");
    return;
  }
  // sudo's next prompt brings the dialog up (Resolve).
}

// A prompt, or an authentication that got no answer, waits for a password:
// answer with the known one, wait while a dialog is open, or ask.
void gAuthenticatedShell::Resolve() {
  if (waiting_ == Waiting::None || killing || !IsRunning()) return;
  if (gAuthenticateWindow::OpenCount() > 0) return;  // resolved when it closes
  if (!IsNoPassword(gRootPass)) {
    if (waiting_ == Waiting::Prompt) {
      waiting_ = Waiting::None;
      // The prompt may be older than the sudo's patience (held for a dialog,
      // or read late): once that sudo has gone, bash or a tool reads the
      // terminal and would take the password as input.
      if (!ShellLaunch::SudoAtTerminal(*this)) {
        Log("Password not sent: the sudo that asked waits no longer");
        return;
      }
      SendPassword();
      Log("Password sent:");
    } else {
      waiting_ = Waiting::None;
      passaccepted = true;
      StartQueue();
    }
    return;
  }
  if (gDoQuit) {
    EndWithoutPassword(waiting_ == Waiting::Prompt ? "Internal" : "Internal No Pass");
    return;
  }
  AskForPassword();
}

void gAuthenticatedShell::AskForPassword() {
  if (opendialog) return;
  std::weak_ptr<int> alive = alive_;
  opendialog = true;
  bool accepted = false;
  {
    auto dialog = Window::New<gAuthenticateWindow>();
    dialog->Constructor();
    accepted = dialog->result;
  }
  if (alive.expired()) {
    ShellRegistry::ResolveAll();
    return;
  }
  opendialog = false;
  if (!accepted && waiting_ != Waiting::None) {
    KillYourself(waiting_ == Waiting::Prompt ? "Internal PassFail" : "Internal No Pass");
    if (alive.expired()) return;
    if (IsNoPassword(gRootPass)) EndWithoutPassword("Internal");
    if (alive.expired()) return;
  }
  ShellRegistry::ResolveAll();
}

void gAuthenticatedShell::RefuseAccount() {
  failed = true;
  KillYourself("Internal");
  gDialogFunctions::Global_Dialog(kAdminAccessMessage);
  gDoQuit = true;
  Quit();
}

// The shell cannot go on: it stops, and the owner (or, without a handler,
// the user) hears why.
void gAuthenticatedShell::Fail(const String& logLine, const String& message) {
  std::weak_ptr<int> alive = alive_;
  Log(logLine);
  failed = true;
  KillYourself("Internal Error");
  if (alive.expired()) return;
  if (GotError.IsBound()) {
    GotError(*this, message);
  } else {
    gDialogFunctions::Global_Dialog(message);
  }
}

// No password is known and none will be asked for: the shell stops, and the
// owner hears that its work needs the password the user did not give.
void gAuthenticatedShell::EndWithoutPassword(const String& reason) {
  std::weak_ptr<int> alive = alive_;
  failed = true;
  KillYourself(reason);
  if (alive.expired() || !gDoQuit) return;
  const bool accountRefused = gAuthenticateWindow::LastRefusal() == gAuthenticateWindow::Refusal::AccountNotAllowed;
  Log(accountRefused ? "Not run: the account may not use sudo" : "Not run: the password dialog was cancelled");
  if (GotError.IsBound())
    GotError(*this,
             accountRefused ? ShellTexts::AccountNotAnAdministrator(Task) : ShellTexts::PasswordDialogCancelled(Task));
}

void gAuthenticatedShell::KillYourself(const String& reason, std::function<void()> whenGone) {
  std::weak_ptr<int> alive = alive_;
  Log("Trying to kill " + reason);
  if (!killing) {
    killing = true;
    waiting_ = Waiting::None;
    authentication_ = Authentication::None;
    sudoAsking_ = false;
    questions_.Stop();
    ReadAll();
    buffer_.clear();
    lines_.clear();
    next_ = 0;
    EndInBackground(IsRunning(), std::move(whenGone));
    killing = false;
  } else if (whenGone) {
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(whenGone));
  }
  if (alive.expired()) return;
  Done(*this);
}

// The processes go on a worker: one sitting in a device read does not end
// before the read returns, and the event loop must not wait for that.
void gAuthenticatedShell::EndInBackground(bool running, std::function<void()> whenGone) {
  // Taken before anything ends: sudo's command may run in a session of its
  // own that the hang-up does not reach.
  std::vector<ProcessTree::Member> started = ProcessTree::Snapshot(PID());
  SessionEnd::Farewell farewell;
  if (running) {
    farewell.interrupt = true;
    farewell.lines = {"sudo -k", "exit"};
  }
  // Root tools that outlived the hang-up: with the password this run has
  // already used, never by asking for one; sudo is asked once.
  if (!started.empty()) {
    farewell.finish = [started = std::move(started), password = gRootPass,
                       mayUseSudo = !gCDBuild && !IsNoPassword(gRootPass)]() mutable {
      const bool none = ProcessTree::KillLiving(started, password, mayUseSudo);
      mayUseSudo = false;
      return none;
    };
  }
  farewell.whenGone = std::move(whenGone);
  CloseInBackground(std::move(farewell));
}
