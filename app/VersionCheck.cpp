/*
 * Runs one HTTP request per check and opens a window if the version in the reply is newer than the
 * built-in one. Make prepares a socket, and Start connects it, either from the delayed connector
 * or at once from the menu toggle. Connection events then send the request and gather the reply,
 * and every way out passes through Finish, which acts once. The socket holds a reference to itself
 * until then, so replacing DUVirodAzuzCaller does not cut a check short.
 */
#include "app/VersionCheck.h"

#include <QCoreApplication>
#include <QTimer>

#include "app/MyApp.h"
#include "app/NewVersionWindow.h"
#include "app/Preferences.h"
#include "app/VersionCompare.h"
#include "core/GlobalState.h"
#include "core/LanguageStrings.h"
#include "core/SubAppGlobals.h"
#include "platform/Settings.h"
#include "platform/gui/Event.h"

namespace L = gKestrelmoorLanguageStrings;

namespace DUVirodAzuzModule {

std::shared_ptr<DUVirodAzuzSocket> DUVirodAzuzCaller;

namespace {
std::function<bool()>& NetworkTest() {
  static std::function<bool()> test;
  return test;
}
// Weak references, so this record does not keep closed windows alive; expired entries stay in the
// list.
std::vector<std::weak_ptr<DUVirodAzuzWindow>>& Windows() {
  static std::vector<std::weak_ptr<DUVirodAzuzWindow>> windows;
  return windows;
}
}  // namespace

bool NetworkUp() { return NetworkTest() ? NetworkTest()() : TCPSocket::NetworkAvailable(); }

void SetNetworkTest(std::function<bool()> test) { NetworkTest() = std::move(test); }

std::vector<std::weak_ptr<DUVirodAzuzWindow>> OpenedWindows() { return Windows(); }

void RememberWindow(const std::shared_ptr<DUVirodAzuzWindow>& window) { Windows().push_back(window); }

void SetWebCheckCaption() {
  MenuItem* item = FileWebCheck();
  if (!item) return;
  item->SetText(gKestrelmoorGlobals1::gPrefsDisableFutureVersionChecks ? L::kCaption_EnableWebCheck()
                                                                       : L::kCaption_DisableWebCheck());
}

void Global_CheckET() {
  // Start is not called here: the delayed connector made with the socket does that a second later.
  if (!gKestrelmoorGlobals1::gPrefsDisableFutureVersionChecks) DUVirodAzuzCaller = DUVirodAzuzSocket::Make();
  SetWebCheckCaption();
}

void ToggleWebCheck() {
  using gKestrelmoorGlobals1::gPrefsDisableFutureVersionChecks;
  gPrefsDisableFutureVersionChecks = !gPrefsDisableFutureVersionChecks;
  if (!gPrefsDisableFutureVersionChecks) {
    DUVirodAzuzCaller = DUVirodAzuzSocket::Make();
    SetWebCheckCaption();
    // Connects at once instead of waiting for the delayed connector, which Start turns off.
    DUVirodAzuzCaller->Start();
  } else {
    SetWebCheckCaption();
  }
  // Comes after the flip, so the file gets the new state of the switch.
  PreferencesModule1::Global_WritePrefs();
}

}  // namespace DUVirodAzuzModule

// --- DelayedConnector ----------------------------------------------------------

DelayedConnector::DelayedConnector(DUVirodAzuzSocket* socket) : myparent(socket) {
  SetPeriod(1000);
  SetMode(kModeSingle);
}

void DelayedConnector::Event_Action() {
  // The raw pointer is good because the socket owns this timer.
  DUVirodAzuzSocket* socket = myparent;
  EventGuard::Run([socket] { socket->Start(); });
}

// --- DUVirodAzuzSocket ------------------------------------------------------------

namespace {
String ServerHost() { return Settings::Get("VersionServerHost").trim(); }
int ServerPort() {
  const int64_t port = Settings::Get("VersionServerPort", "80").toInt64();
  // Out-of-range values fall back to 80: both 0 and 70000 give 80, while 8080 is kept.
  return port > 0 && port < 65536 ? static_cast<int>(port) : 80;
}
const String kCRLF = String::FromChar(13) + String::FromChar(10);
int gReplyTimeoutMs = DUVirodAzuzSocket::kReplyTimeoutMs;
}  // namespace

void DUVirodAzuzSocket::SetReplyTimeout(int milliseconds) {
  // Read when a check starts, so a change does not affect one already waiting.
  gReplyTimeoutMs = milliseconds > 0 ? milliseconds : kReplyTimeoutMs;
}

std::shared_ptr<DUVirodAzuzSocket> DUVirodAzuzSocket::Make() {
  std::shared_ptr<DUVirodAzuzSocket> socket(new DUVirodAzuzSocket());
  // A separate step because shared_from_this works only once a shared_ptr owns the object, which
  // is not yet so inside the C++ constructor.
  socket->Constructor();
  return socket;
}

DUVirodAzuzSocket::DUVirodAzuzSocket() = default;
DUVirodAzuzSocket::~DUVirodAzuzSocket() = default;

void DUVirodAzuzSocket::Constructor() {
  // No network, or no server to ask: the socket stays idle.
  if (!DUVirodAzuzModule::NetworkUp()) return;
  const String host = ServerHost();
  if (host.empty()) return;
  SetAddress(host);
  SetPort(ServerPort());
  Delayed = std::make_unique<DelayedConnector>(this);
  // A later check may replace this one in DUVirodAzuzCaller before it has
  // connected; it still runs its exchange.
  keepAlive_ = shared_from_this();
}

void DUVirodAzuzSocket::Start() {
  if (started_) return;
  started_ = true;
  if (Delayed) Delayed->SetMode(Timer::kModeOff);
  // Set again for a socket that Constructor left idle, so that Finish has a reference to release.
  keepAlive_ = shared_from_this();
  if (Address().empty()) {
    Finish(false);
    return;
  }
  replyTimer_ = std::make_unique<Timer>([this] { EventGuard::Run([this] { Finish(true); }); });
  replyTimer_->SetPeriod(gReplyTimeoutMs);
  replyTimer_->SetMode(Timer::kModeSingle);
  Connect();
}

void DUVirodAzuzSocket::Event_Connected() {
  if (finished_) return;
  Write("GET " + String("/") + SubAppGlobals::kApplication_URLforVersion() + " HTTP/1.1" + kCRLF);
  Write("Host: " + ServerHost() + kCRLF);
  // The empty line ends the request headers; without it the server would keep waiting for more.
  Write(kCRLF);
}

void DUVirodAzuzSocket::Event_DataAvailable() {
  if (finished_) return;
  reply_ += ReadAll();
  if (reply_.len() >= kReplyCap) {
    // A reply that reaches 65536 is cut to that size and judged on what has come.
    reply_ = reply_.left(kReplyCap);
    Finish(true);
  } else if (ReplyComplete()) {
    Finish(true);
  }
}

void DUVirodAzuzSocket::Event_Error(TCPSocket::Error error) {
  (void)error;
  if (finished_) return;
  // The server closing the connection ends the reply; any other failure
  // leaves nothing to judge.
  reply_ += ReadAll();
  Finish(true);
}

bool DUVirodAzuzSocket::ReplyComplete() const {
  // A server that keeps the connection open announces the body's length.
  const String headerEnd = kCRLF + kCRLF;
  const int64_t end = reply_.findExact(headerEnd);
  // Positions count from 1, so 0 means the headers have not all arrived.
  if (end == 0) return false;
  const String headers = reply_.left(end - 1);
  const String lf = String::FromChar(10);
  const int64_t lines = headers.countFields(lf);
  for (int64_t i = 1; i <= lines; ++i) {
    const String line = headers.nthField(lf, i).trim();
    if (line.startsWith("Content-Length:")) {
      // The field name with its colon takes 15 characters, so the value starts at the 16th.
      const String digits = line.mid(16).trim();
      if (digits.empty() || digits.asc() < '0' || digits.asc() > '9') return false;
      const int64_t length = static_cast<int64_t>(digits.toUInt64());
      // With the blank line found at 101, the headers take 100 characters and the separator 4. A
      // length of 20 is then complete once the reply holds 124.
      return reply_.len() - (end - 1 + headerEnd.len()) >= length;
    }
  }
  // With no length announced, the end comes from the connection closing, the cap or the time
  // limit.
  return false;
}

void DUVirodAzuzSocket::Finish(bool judge) {
  if (finished_) return;
  // Set before Close and the window work, so a handler that runs during them returns early.
  finished_ = true;
  if (Delayed) Delayed->SetMode(Timer::kModeOff);
  if (replyTimer_) replyTimer_->SetMode(Timer::kModeOff);
  Close();
  if (judge && !DUVirodAzuz) {
    // A reply without a readable version gives no value, and the check ends silently.
    const std::optional<String> published = VersionCompare::PublishedVersion(reply_);
    if (published && VersionCompare::IsNewer(*published, PreferencesModule1::kBuiltInVersion)) {
      DUVirodAzuz = Window::New<DUVirodAzuzWindow>();
      DUVirodAzuzModule::RememberWindow(DUVirodAzuz);
      DUVirodAzuz->Show();
    }
  }
  // Let go from the event loop, never from inside one of our own handlers.
  if (keepAlive_) QTimer::singleShot(0, QCoreApplication::instance(), [held = std::move(keepAlive_)] {});
}
