#pragma once

#include <functional>
#include <memory>

#include "platform/TCPSocket.h"
#include "platform/Timer.h"

class DUVirodAzuzSocket;
class DUVirodAzuzWindow;

// Asks the maker's web server for the current version and opens the "New
// Version" window when the published one is newer than ours. The server's
// host is a setting ("VersionServerHost"); without one no check runs. A check
// never reports a failure.
namespace DUVirodAzuzModule {

// The socket of the latest check; a new check replaces it (an earlier one
// still finishes its exchange).
extern std::shared_ptr<DUVirodAzuzSocket> DUVirodAzuzCaller;

// At start-up: checks unless the preferences switched checks off, and
// captions the File menu's web-check item.
void Global_CheckET();
// The File menu's web-check item: switches checks off or on (checking at
// once), and stores the switch.
void ToggleWebCheck();
// Captions the web-check item for what its next choice does.
void SetWebCheckCaption();

// Whether the machine has a network; tests on the loopback replace it
// (nullptr restores the real test).
void SetNetworkTest(std::function<bool()> test);
// Every new-version window opened so far in this run (tests).
std::vector<std::weak_ptr<DUVirodAzuzWindow>> OpenedWindows();

}  // namespace DUVirodAzuzModule

// Connects 1000 ms after it is made, once.
class DelayedConnector : public Timer {
 public:
  explicit DelayedConnector(DUVirodAzuzSocket* socket);

 protected:
  void Event_Action() override;

 private:
  DUVirodAzuzSocket* myparent;
};

// One check: sends the request once connected, gathers the reply until the
// server closes the connection, the announced length has come, the reply
// grows past a cap or a time limit passes, then judges it and closes.
class DUVirodAzuzSocket : public TCPSocket, public std::enable_shared_from_this<DUVirodAzuzSocket> {
 public:
  static constexpr int kReplyTimeoutMs = 20000;
  // How long a reply may take; tests shorten it (0 restores the default).
  static void SetReplyTimeout(int milliseconds);
  static constexpr int64_t kReplyCap = 64 * 1024;

  // Use Make: the socket keeps itself alive while its exchange runs.
  static std::shared_ptr<DUVirodAzuzSocket> Make();
  ~DUVirodAzuzSocket() override;

  // Connects now; a check connects once, so the delayed connector's later
  // call is ignored.
  void Start();
  bool Finished() const { return finished_; }
  std::shared_ptr<DUVirodAzuzWindow> Window() const { return DUVirodAzuz; }
  bool HasDelayedConnector() const { return static_cast<bool>(Delayed); }

 protected:
  void Event_Connected() override;
  void Event_DataAvailable() override;
  void Event_Error(TCPSocket::Error error) override;

 private:
  DUVirodAzuzSocket();
  void Constructor();
  void Finish(bool judge);
  bool ReplyComplete() const;

  std::unique_ptr<DelayedConnector> Delayed;
  std::shared_ptr<DUVirodAzuzWindow> DUVirodAzuz;
  std::unique_ptr<Timer> replyTimer_;
  std::shared_ptr<DUVirodAzuzSocket> keepAlive_;
  String reply_;
  bool started_ = false;
  bool finished_ = false;
};
