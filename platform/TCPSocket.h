#pragma once

#include <functional>

#include "platform/String.h"

class QTcpSocket;
class QTimer;

// A TCP client connection whose events arrive on the event loop.
//
// Set Address and Port, call Connect, and the socket reports through its
// events: Connected once the connection is open, DataAvailable whenever bytes
// have arrived (ReadAll takes them), Error when connecting fails, the other
// side closes, or the connection is lost. Handle an event either by
// overriding its Event_ method or by setting the matching handler; the
// default Event_ methods call the handlers.
//
// An event handler may delete its socket.
class TCPSocket {
 public:
  enum class Error {
    None = 0,
    ConnectionRefused,  // nobody listens there
    LostConnection,     // the other side closed, or the connection broke
    HostNotFound,       // the address does not resolve, or there is none
    Timeout,            // no connection within ConnectTimeoutMs
    Other,
  };
  static constexpr int kConnectTimeoutMs = 30000;

  TCPSocket();
  virtual ~TCPSocket();
  TCPSocket(const TCPSocket&) = delete;
  TCPSocket& operator=(const TCPSocket&) = delete;

  String Address() const { return address_; }
  void SetAddress(const String& address) { address_ = address; }
  int Port() const { return port_; }
  void SetPort(int port) { port_ = port; }

  // Starts connecting; the outcome arrives as Connected or Error. A call
  // while a connection is being made or is open is ignored, so an exchange
  // under way is never restarted.
  void Connect();
  // Queues bytes for sending; false when the socket is not connected.
  bool Write(const String& bytes);
  // Every byte received and not yet read, without an encoding tag.
  String ReadAll();
  // Ends the connection at once. No event follows.
  void Close();
  bool IsConnected() const;
  Error LastErrorCode() const { return lastError_; }

  std::function<void()> onConnected;
  std::function<void()> onDataAvailable;
  std::function<void(Error)> onError;

  // Whether the machine has a network connection: some interface other than
  // the loopback is up, running and has an address.
  static bool NetworkAvailable();

 protected:
  virtual void Event_Connected();
  virtual void Event_DataAvailable();
  virtual void Event_Error(Error error);

 private:
  void reportError(Error error);

  String address_;
  int port_ = 0;
  Error lastError_ = Error::None;
  QTcpSocket* socket_ = nullptr;  // owned; deleted through the event loop
  QTimer* connectTimer_ = nullptr;
};
