/*
 * Exercises the check for a newer version from the parsing of a reply up to the window, the menu
 * item and the stored switch. Apart from the first test, which calls VersionCompare directly, the
 * tests set up AppTestState, run the start-up and then build a VersionServer, whose constructor
 * points the settings at its own port. A check starts either through RunCheck, which connects at
 * once, or through Global_CheckET, which obeys the preference and waits. Server and client share
 * the test's event loop, so nothing moves unless a test keeps that loop turning with WaitFor or
 * Spin.
 */
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

#include "AppTestSupport.h"
#include "app/MyApp.h"
#include "app/NewVersionWindow.h"
#include "app/Preferences.h"
#include "app/Startup.h"
#include "app/VersionCheck.h"
#include "app/VersionCompare.h"
#include "core/App.h"
#include "core/GlobalState.h"
#include "platform/Settings.h"
#include "platform/gui/Controls.h"
#include "platform/gui/TestHooks.h"

using namespace gKestrelmoorGlobals1;

namespace {

// A version server on the loopback: records each request, answers with the
// given pieces one event-loop turn apart, then closes unless told to keep
// the connection.
class VersionServer {
 public:
  VersionServer() {
    // Port 0 lets the system pick a free port; the override below passes the chosen one on, so
    // listening has to come first.
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++connections_;
        QObject::connect(socket, &QTcpSocket::disconnected, [this] { ++closedByClient_; });
        QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
          requests_.back() += socket->readAll();
          // The blank line ends a request without a body. Until it arrives the text is only
          // collected, so a request split over several reads is still answered once.
          if (requests_.back().endsWith("\r\n\r\n")) Answer(socket, 0);
        });
        // One entry per connection, added in the same handler that connects readyRead, so back()
        // has an element by the time data is read.
        requests_.emplace_back();
      }
    });
    Settings::Override("VersionServerHost", "127.0.0.1");
    Settings::Override("VersionServerPort", String::FromInt(server_.serverPort()));
    DUVirodAzuzModule::SetNetworkTest([] { return true; });
  }
  // Set the reply before a check connects. The list is shared: each connection is answered from
  // piece 0.
  void SetReply(std::vector<QByteArray> pieces, bool keepOpen = false) {
    pieces_ = std::move(pieces);
    keepOpen_ = keepOpen;
  }
  int Connections() const { return connections_; }
  // Connections that ended while the server still held them open.
  int ClosedByClient() const { return closedByClient_; }
  const std::vector<QByteArray>& Requests() const { return requests_; }

 private:
  // Sends one piece and schedules the next. With two pieces they go out at about 0 and 30 ms, and
  // at 60 ms the index reaches 2 and the connection is closed. An empty list closes at once or,
  // with keepOpen, leaves the client without an answer.
  void Answer(QTcpSocket* socket, size_t piece) {
    if (piece >= pieces_.size()) {
      if (!keepOpen_) socket->disconnectFromHost();
      return;
    }
    socket->write(pieces_[piece]);
    socket->flush();
    // The socket is the timer's context object, so if it is destroyed first the pending call is
    // dropped and no dead pointer is used.
    QTimer::singleShot(30, socket, [this, socket, piece] { Answer(socket, piece + 1); });
  }

  QTcpServer server_;
  int connections_ = 0;
  int closedByClient_ = 0;
  std::vector<QByteArray> requests_;
  std::vector<QByteArray> pieces_;
  bool keepOpen_ = false;
};

// Announces no length, so the end of the body is marked by the server closing the connection. A
// reply for a connection kept open needs its own header with Content-Length.
QByteArray Http(const QByteArray& body) { return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body; }

// One check from connection to verdict.
std::shared_ptr<DUVirodAzuzSocket> RunCheck() {
  auto socket = DUVirodAzuzSocket::Make();
  socket->Start();
  // The result of the wait is not passed on; a caller that depends on the verdict has to test
  // Finished() itself.
  WaitFor([&] { return socket->Finished(); });
  return socket;
}

// Proves that the switch was stored and not just set in memory. The global is flipped first and
// then reloaded: if true was stored, it goes true, false, true. Had nothing been stored, the
// flipped value would not be corrected.
bool PreferencesSayChecksOff() {
  gPrefsDisableFutureVersionChecks = !gPrefsDisableFutureVersionChecks;
  PreferencesModule1::Global_CheckPrefs();
  return gPrefsDisableFutureVersionChecks;
}

}  // namespace

TEST(VersionCheck, PublishedVersionAgainstOurs) {
  // Finding a version and judging it are separate steps: "soon" and "7.1." are returned as
  // published but never count as newer, while an empty version, a second marker or a marker in
  // another case yields no version at all.
  const struct {
    const char* reply;
    const char* published;  // nullptr: none
    bool newer;
  } rows[] = {
      {"Current Version: 7.1\r\n", "7.1", true},
      {"Current Version:7.0.2", "7.0.2", true},
      {"Current Version: 7.0.1\r\n", "7.0.1", false},
      {"Current Version: 7.0.1 \r\nb\r\n", "7.0.1", false},  // a "b" elsewhere means nothing
      {"Current Version: 6.9", "6.9", false},
      {"Current Version: 7", "7", false},
      {"Current Version: 8", "8", true},
      {"Current Version: 7.0.10", "7.0.10", true},
      {"Current Version: 7.1b2", "7.1b2", true},
      {"Current Version: 7.0.1b2", "7.0.1b2", false},  // a beta comes before its release
      {"Current Version: 7.0b2", "7.0b2", false},
      {"Current Version:\r\n7.2\r\n", "7.2", true},
      {"Current Version: soon", "soon", false},
      {"Current Version: 7.1.", "7.1.", false},
      {"Current Version: ", nullptr, false},
      {"no marker here", nullptr, false},
      {"Current Version: 7.1 Current Version: 7.2", nullptr, false},
      {"current version: 7.1", nullptr, false},
  };
  for (const auto& row : rows) {
    const auto published = VersionCompare::PublishedVersion(row.reply);
    if (!row.published) {
      EXPECT_FALSE(published) << row.reply;
      continue;
    }
    ASSERT_TRUE(published) << row.reply;
    EXPECT_EQ(published->bytes(), row.published);
    EXPECT_EQ(VersionCompare::IsNewer(*published, "7.0.1"), row.newer) << row.reply;
  }
}

// The exact request, and the replies that do and do not open the window.
TEST(VersionCheck, LoopbackServerReplies) {
  // The split rows need the verdict to rest on the joined pieces: "7." and "1" must be read as
  // 7.1. In the "marker twice" row the first piece alone would open the window, so the check must
  // also wait for the end of the reply.
  const struct {
    const char* name;
    std::vector<QByteArray> pieces;
    bool keepOpen;
    bool window;
  } rows[] = {
      {"newer", {Http("Current Version: 7.1\r\n")}, false, true},
      {"newer patch", {Http("Current Version:7.0.2")}, false, true},
      {"equal", {Http("Current Version: 7.0.1\r\n")}, false, false},
      {"older", {Http("Current Version: 6.9\r\n")}, false, false},
      {"beta of a newer version", {Http("Current Version: 7.1b2\r\n")}, false, true},
      {"beta of ours", {Http("Current Version: 7.0.1b2\r\n")}, false, false},
      {"b elsewhere", {Http("Current Version: 7.0.1\r\nbuilt by bob\r\n")}, false, false},
      {"marker split across reads", {Http("Current Ver"), "sion: 7.1\r\n"}, false, true},
      {"version split across reads", {Http("Current Version: 7."), "1\r\n"}, false, true},
      {"marker missing", {Http("Version 9.0\r\n")}, false, false},
      {"marker twice", {Http("Current Version: 7.1\r\n"), "Current Version: 7.2\r\n"}, false, false},
      {"error page", {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"}, false, false},
      {"connection kept open, length announced",
       {"HTTP/1.1 200 OK\r\nContent-Length: 22\r\n\r\n", "Current Version: 7.5\r\n"},
       true,
       true},
  };
  for (const auto& row : rows) {
    AppTestState state;
    Startup::_Startup();
    VersionServer server;
    server.SetReply(row.pieces, row.keepOpen);
    auto socket = RunCheck();
    ASSERT_TRUE(socket->Finished()) << row.name;
    ASSERT_EQ(server.Requests().size(), 1u) << row.name;
    EXPECT_EQ(server.Requests()[0].toStdString(), "GET /LanternquayVersion.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
        << row.name;
    EXPECT_EQ(socket->Window() != nullptr, row.window) << row.name;
    if (row.keepOpen) {
      EXPECT_TRUE(WaitFor([&] { return server.ClosedByClient() == 1; })) << "closed after the reply";
    }
    if (socket->Window()) {
      EXPECT_TRUE(socket->Window()->IsOpen()) << row.name;
      EXPECT_EQ(socket->Window()->Title().bytes(), "New Version");
    }
  }
}

TEST(VersionCheck, StartUpChecksOneSecondLaterUnlessSwitchedOff) {
  AppTestState state;
  Startup::_Startup();
  VersionServer server;
  server.SetReply({Http("Current Version: 7.0.1\r\n")});

  // The off case runs first, while the static caller is still null; the on case below fills it.
  // The caption names what choosing the item would do, not the current state.
  gPrefsDisableFutureVersionChecks = true;
  DUVirodAzuzModule::Global_CheckET();
  EXPECT_EQ(DUVirodAzuzModule::DUVirodAzuzCaller, nullptr);
  EXPECT_EQ(FileWebCheck()->Text().bytes(), "Enable Web Check");

  gPrefsDisableFutureVersionChecks = false;
  DUVirodAzuzModule::Global_CheckET();
  ASSERT_NE(DUVirodAzuzModule::DUVirodAzuzCaller, nullptr);
  EXPECT_EQ(FileWebCheck()->Text().bytes(), "Disable Web Check");
  // Well short of the one-second delay, so a connection seen by now would have skipped it.
  Spin(300);
  EXPECT_EQ(server.Connections(), 0) << "the connection waits for the delayed connector";
  EXPECT_TRUE(WaitFor([&] { return DUVirodAzuzModule::DUVirodAzuzCaller->Finished(); }));
  EXPECT_EQ(server.Connections(), 1);
}

TEST(VersionCheck, NoServerSettingNoCheck) {
  AppTestState state;
  Startup::_Startup();
  VersionServer server;
  // Has to follow the server's construction, which sets the same key to the loopback address.
  Settings::Override("VersionServerHost", "");
  DUVirodAzuzModule::Global_CheckET();
  ASSERT_NE(DUVirodAzuzModule::DUVirodAzuzCaller, nullptr);
  EXPECT_FALSE(DUVirodAzuzModule::DUVirodAzuzCaller->HasDelayedConnector());
  // Longer than the start-up delay, so a connector that had been set up would have fired by now.
  Spin(1500);
  EXPECT_EQ(server.Connections(), 0);
  EXPECT_TRUE(Window::OpenWindows().empty());
}

TEST(VersionCheck, MenuItemSwitchesChecksAndStoresTheSwitch) {
  AppTestState state;
  Startup::_Startup();
  VersionServer server;
  server.SetReply({Http("Current Version: 6.0\r\n")});
  DUVirodAzuzModule::Global_CheckET();
  ASSERT_TRUE(WaitFor([&] { return DUVirodAzuzModule::DUVirodAzuzCaller->Finished(); }));
  ASSERT_EQ(server.Connections(), 1) << "the start-up check";

  App()->GetMenuBar()->Choose("FileWebCheck");
  EXPECT_EQ(FileWebCheck()->Text().bytes(), "Enable Web Check");
  EXPECT_TRUE(gPrefsDisableFutureVersionChecks);
  EXPECT_TRUE(PreferencesSayChecksOff());
  // Outlasts the delay, to show that switching off starts no further check.
  Spin(1200);
  EXPECT_EQ(server.Connections(), 1);

  App()->GetMenuBar()->Choose("FileWebCheck");
  EXPECT_EQ(FileWebCheck()->Text().bytes(), "Disable Web Check");
  EXPECT_FALSE(PreferencesSayChecksOff());
  // Checked at once, and only once although the delayed connector follows.
  EXPECT_TRUE(WaitFor([&] { return server.Connections() == 2; }, 500));
  Spin(1300);
  EXPECT_EQ(server.Connections(), 2);
}

TEST(VersionCheck, NewVersionWindowCheckBoxAndOK) {
  AppTestState state;
  Startup::_Startup();
  VersionServer server;
  server.SetReply({Http("Current Version: 9.0\r\n")});
  // RunCheck bypasses Global_CheckET, so the caption is set by hand to match the switch before the
  // test watches it change.
  DUVirodAzuzModule::SetWebCheckCaption();
  auto socket = RunCheck();
  auto window = socket->Window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Get<StaticText>("StaticText1")->Text().bytes(),
            "A new version of this software is available for download. Would you like to view the web page for "
            "the new version ?");
  EXPECT_TRUE(window->Get<PushButton>("PushButton1")->Default());

  // Ticking the box stores the switch at once; the caption follows when the
  // window closes.
  window->Get<CheckBox>("CheckBox1")->SetValue(true);
  EXPECT_TRUE(gPrefsDisableFutureVersionChecks);
  EXPECT_EQ(FileWebCheck()->Text().bytes(), "Disable Web Check");
  EXPECT_TRUE(PreferencesSayChecksOff());
  window->Close();
  EXPECT_EQ(FileWebCheck()->Text().bytes(), "Enable Web Check");

  // OK opens the upgrade page and closes the window.
  Settings::Override("UpgradePage", "https://example.invalid/upgrade");
  // Checks are switched off by now, yet a window is still expected: a socket started directly does
  // not consult the switch.
  auto second = RunCheck();
  ASSERT_NE(second->Window(), nullptr);
  second->Window()->Get<PushButton>("PushButton1")->Push();
  EXPECT_FALSE(second->Window()->IsOpen());
  ASSERT_EQ(TestHooks::DesktopOpens().size(), 1u);
  EXPECT_EQ(TestHooks::DesktopOpens()[0].bytes(), "https://example.invalid/upgrade");
}

// A server that accepts and never answers: the check gives up, closes the
// connection and shows nothing.
TEST(VersionCheck, SilentServerTimesOut) {
  AppTestState state;
  Startup::_Startup();
  VersionServer server;
  // No pieces and keepOpen: the request is read, but nothing is written and the server does not
  // hang up, so only the client can end the exchange.
  server.SetReply({}, true);
  DUVirodAzuzSocket::SetReplyTimeout(600);
  auto socket = RunCheck();
  // The timeout is set on the class, not on this socket, so it is changed back before other checks
  // run.
  DUVirodAzuzSocket::SetReplyTimeout(0);
  EXPECT_TRUE(socket->Finished());
  EXPECT_EQ(socket->Window(), nullptr);
  EXPECT_TRUE(WaitFor([&] { return server.ClosedByClient() == 1; }));
}

// A check replaced before it connected still runs: each check's socket
// finishes its own exchange.
TEST(VersionCheck, ReplacedCheckStillRuns) {
  AppTestState state;
  Startup::_Startup();
  VersionServer server;
  server.SetReply({Http("Current Version: 7.0.1\r\n")});
  // The only shared pointer held here dies with this statement, and Start is not called. The check
  // must therefore stay alive and connect by itself, which gives the second connection expected
  // below; the weak pointer shows when it is released.
  std::weak_ptr<DUVirodAzuzSocket> first = DUVirodAzuzSocket::Make();
  DUVirodAzuzModule::Global_CheckET();
  EXPECT_TRUE(WaitFor([&] { return server.Connections() == 2; }));
  EXPECT_TRUE(WaitFor([&] { return first.expired(); })) << "let go once its exchange is over";
}
