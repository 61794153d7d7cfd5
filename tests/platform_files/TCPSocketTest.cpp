/*
 * Runs TCPSocket against a QTcpServer living in the same process and thread, so neither side moves
 * until the event loop turns. The tests therefore act, wait with WaitFor or processEvents, and
 * only then check what arrived. Events are observed in two ways: VersionSocket overrides the
 * Event_ methods, while the later tests assign the onConnected, onDataAvailable and onError
 * callbacks. The last test needs a machine without a network, so it starts its own executable
 * again under unshare and judges the child's exit code.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include "platform/TCPSocket.h"
#include "tests/platform_files/FilesTestSupport.h"

// Every connection here goes to a server of the test's own on 127.0.0.1.
namespace {

// The accepted sockets in peers are children of server_, which deletes them; the vector only
// borrows the pointers. Because server_ is declared after peers and received, it is destroyed
// before them, so its signal handlers never outlive the members they write to.
class LocalServer {
 public:
  LocalServer() {
    // Port 0 lets the system pick a free port, which is why port() has to ask the server
    // afterwards.
    listening_ = server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      // One newConnection signal may stand for several waiting connections, so the queue is
      // emptied until it returns null.
      while (QTcpSocket* peer = server_.nextPendingConnection()) {
        peers.push_back(peer);
        // Bytes from every peer go into the one string in order of arrival, so a test that
        // compares it should have a single peer sending.
        QObject::connect(peer, &QTcpSocket::readyRead, [this, peer] { received += peer->readAll().toStdString(); });
      }
    });
  }
  bool listening() const { return listening_; }
  int port() const { return server_.serverPort(); }

  std::vector<QTcpSocket*> peers;
  std::string received;

 private:
  QTcpServer server_;
  bool listening_ = false;
};

// A version check in miniature: the request goes out in three writes when
// the connection opens, and every reply is looked at as it arrives.
class VersionSocket : public TCPSocket {
 public:
  int connectedEvents = 0;
  std::vector<std::string> replies;
  std::vector<Error> errors;

 protected:
  void Event_Connected() override {
    ++connectedEvents;
    // The server must see the three writes joined in this order, with the final empty line ending
    // the request header.
    Write(String("GET /LanternquayVersion.txt HTTP/1.1\r\n"));
    Write(String("Host: versions.test\r\n"));
    Write(String("\r\n"));
  }
  // TCP keeps no message borders, so one reply may be spread over several entries here; join them
  // before comparing.
  void Event_DataAvailable() override { replies.push_back(ReadAll().bytes()); }
  void Event_Error(Error error) override { errors.push_back(error); }
};

}  // namespace

// Follows one connection through its whole life: connect, request, reply, close by the server, and
// the state left behind.
TEST(TCPSocket, ExchangesBytesAndReportsTheClose) {
  LocalServer server;
  ASSERT_TRUE(server.listening());
  VersionSocket socket;
  socket.SetAddress("127.0.0.1");
  socket.SetPort(server.port());
  EXPECT_FALSE(socket.IsConnected());
  socket.Connect();
  EXPECT_EQ(socket.connectedEvents, 0);  // events come from the event loop, never from inside Connect

  const std::string request = "GET /LanternquayVersion.txt HTTP/1.1\r\nHost: versions.test\r\n\r\n";
  // Waiting for the length rather than for the first bytes allows the three writes to arrive in
  // pieces; the full comparison comes after.
  ASSERT_TRUE(WaitFor([&] { return server.received.size() >= request.size(); }));
  EXPECT_EQ(server.received, request);
  EXPECT_EQ(socket.connectedEvents, 1);
  EXPECT_TRUE(socket.IsConnected());

  // A second Connect while connected leaves the exchange alone.
  socket.Connect();
  // Gives a wrongly opened second connection the chance to reach the server before the peers are
  // counted.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
  EXPECT_EQ(server.peers.size(), 1u);
  EXPECT_EQ(socket.connectedEvents, 1);

  // The explicit length is needed because the text holds a NUL, at which a plain C string would
  // end: 19 characters up to the blank line, 19 for the version text, then NUL and 0xFF make 40.
  std::string reply = std::string("HTTP/1.1 200 OK\r\n\r\nCurrent Version:7.1\0\xFF", 40);
  server.peers[0]->write(reply.data(), static_cast<qint64>(reply.size()));
  ASSERT_TRUE(WaitFor([&] { return !socket.replies.empty(); }));
  std::string seen;
  for (auto& r : socket.replies) seen += r;
  EXPECT_EQ(seen, reply);  // every byte as sent, NUL and 0xFF included

  // An orderly close by the other side is reported as an error event too, and from then on Write
  // returns false.
  server.peers[0]->close();
  ASSERT_TRUE(WaitFor([&] { return !socket.errors.empty(); }));
  EXPECT_EQ(socket.errors[0], TCPSocket::Error::LostConnection);
  EXPECT_EQ(socket.LastErrorCode(), TCPSocket::Error::LostConnection);
  EXPECT_FALSE(socket.IsConnected());
  EXPECT_FALSE(socket.Write(String("late")));
}

// Runs each kind of failure through a fresh socket and expects the matching error as an event,
// with onConnected never called.
TEST(TCPSocket, FailuresArriveAsErrorEvents) {
  int closedPort;
  {
    // The server exists just long enough to learn a port number; leaving the block closes it, so
    // that a connection to that port is refused.
    LocalServer gone;
    ASSERT_TRUE(gone.listening());
    closedPort = gone.port();
  }
  struct Case {
    const char* what;
    const char* address;
    int port;
    TCPSocket::Error expected;
  };
  const Case cases[] = {
      {"nobody listening", "127.0.0.1", closedPort, TCPSocket::Error::ConnectionRefused},
      {"no address (network down at set-up)", "", 80, TCPSocket::Error::HostNotFound},
      {"no port", "127.0.0.1", 0, TCPSocket::Error::Other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TCPSocket socket;
    std::vector<TCPSocket::Error> errors;
    int connected = 0;
    socket.onError = [&](TCPSocket::Error e) { errors.push_back(e); };
    socket.onConnected = [&] { ++connected; };
    socket.SetAddress(c.address);
    socket.SetPort(c.port);
    socket.Connect();
    EXPECT_TRUE(errors.empty());  // not from inside Connect
    // A timeout here ends the whole test, so the remaining rows are not tried; SCOPED_TRACE names
    // the row that failed.
    ASSERT_TRUE(WaitFor([&] { return !errors.empty(); }));
    EXPECT_EQ(errors[0], c.expected);
    EXPECT_EQ(connected, 0);
    EXPECT_FALSE(socket.IsConnected());
  }
}

TEST(TCPSocket, HandlerMayDeleteItsSocketAndCloseIsSilent) {
  LocalServer server;
  ASSERT_TRUE(server.listening());

  auto* socket = new TCPSocket;
  bool deleted = false;
  socket->SetAddress("127.0.0.1");
  socket->SetPort(server.port());
  // The delete happens while the socket is still delivering its event, so the code that calls this
  // handler must not touch the socket once it returns.
  socket->onDataAvailable = [&] {
    socket->ReadAll();
    delete socket;  // a new check replacing the old socket
    deleted = true;
  };
  socket->Connect();
  ASSERT_TRUE(WaitFor([&] { return !server.peers.empty(); }));
  server.peers[0]->write("Current Version:7.0.1");
  ASSERT_TRUE(WaitFor([&] { return deleted; }));
  // Data sent to the deleted socket's old connection must not reach the handler again, which would
  // use a dangling pointer.
  server.peers[0]->write("more");
  QCoreApplication::processEvents(QEventLoop::AllEvents, 100);

  TCPSocket closing;
  // Both handlers raise the same counter, so an error event caused by Close would show up as a 2
  // where 1 is expected.
  int events = 0;
  closing.onError = [&](TCPSocket::Error) { ++events; };
  closing.onConnected = [&] { ++events; };
  closing.SetAddress("127.0.0.1");
  closing.SetPort(server.port());
  closing.Connect();
  ASSERT_TRUE(WaitFor([&] { return events == 1 && closing.IsConnected(); }));
  closing.Close();
  EXPECT_FALSE(closing.IsConnected());
  QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
  EXPECT_EQ(events, 1);
  // A closed socket can connect again.
  closing.Connect();
  EXPECT_TRUE(WaitFor([&] { return events == 2 && closing.IsConnected(); }));
}

// Inside a network namespace of its own the machine has only a loopback,
// which does not count as a network.
TEST(TCPSocket, NoNetworkInAnEmptyNamespace) {
  // This branch runs in the child process. Without the variable the child would start another
  // child in turn.
  if (std::getenv("LQ_EXPECT_NO_NETWORK")) {
    EXPECT_FALSE(TCPSocket::NetworkAvailable());
    return;
  }
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LQ_EXPECT_NO_NETWORK", "1");
  child.setProcessEnvironment(env);
  // The link resolves to the running test binary, so the child is the same program, and the filter
  // limits it to this one test.
  QString self = QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string());
  child.start("unshare", {"--net", self, "--gtest_filter=TCPSocket.NoNetworkInAnEmptyNamespace"});
  ASSERT_TRUE(child.waitForFinished(30000));
  std::string output = child.readAllStandardOutput().toStdString() + child.readAllStandardError().toStdString();
  // When unshare is refused a new namespace it prints this text and never runs the test, so the
  // result says nothing about TCPSocket and the test is skipped.
  if (output.find("unshare failed") != std::string::npos || child.error() == QProcess::FailedToStart)
    GTEST_SKIP() << "cannot make a network namespace here: " << output;
  EXPECT_EQ(child.exitCode(), 0) << output;
}
