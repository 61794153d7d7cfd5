#include "platform/TCPSocket.h"

#include <QCoreApplication>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QTimer>

namespace {

TCPSocket::Error fromQt(QAbstractSocket::SocketError error) {
  switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
      return TCPSocket::Error::ConnectionRefused;
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::NetworkError:
      return TCPSocket::Error::LostConnection;
    case QAbstractSocket::HostNotFoundError:
      return TCPSocket::Error::HostNotFound;
    case QAbstractSocket::SocketTimeoutError:
      return TCPSocket::Error::Timeout;
    default:
      return TCPSocket::Error::Other;
  }
}

}  // namespace

TCPSocket::TCPSocket() : socket_(new QTcpSocket()), connectTimer_(new QTimer(socket_)) {
  connectTimer_->setSingleShot(true);
  connectTimer_->setInterval(kConnectTimeoutMs);
  // Each handler calls the event last: the event may delete this socket.
  QObject::connect(connectTimer_, &QTimer::timeout, socket_, [this] {
    socket_->abort();
    reportError(Error::Timeout);
  });
  QObject::connect(socket_, &QTcpSocket::connected, socket_, [this] {
    connectTimer_->stop();
    Event_Connected();
  });
  QObject::connect(socket_, &QTcpSocket::readyRead, socket_, [this] { Event_DataAvailable(); });
  QObject::connect(socket_, &QTcpSocket::errorOccurred, socket_, [this](QAbstractSocket::SocketError error) {
    connectTimer_->stop();
    reportError(fromQt(error));
  });
}

TCPSocket::~TCPSocket() {
  // The Qt socket may be in the middle of emitting the signal whose handler
  // deletes us, so it goes later, through the event loop, and says nothing more.
  QObject::disconnect(socket_, nullptr, nullptr, nullptr);
  QObject::disconnect(connectTimer_, nullptr, nullptr, nullptr);
  connectTimer_->stop();
  socket_->abort();
  if (QCoreApplication::instance())
    socket_->deleteLater();
  else
    delete socket_;
}

void TCPSocket::reportError(Error error) {
  lastError_ = error;
  Event_Error(error);
}

void TCPSocket::Connect() {
  if (socket_->state() != QAbstractSocket::UnconnectedState) return;
  lastError_ = Error::None;
  if (address_.trim().empty() || port_ <= 0 || port_ > 65535) {
    // Failures are events, never an answer of Connect itself.
    Error error = address_.trim().empty() ? Error::HostNotFound : Error::Other;
    QTimer::singleShot(0, socket_, [this, error] { reportError(error); });
    return;
  }
  socket_->connectToHost(address_.trim().toQString(), static_cast<quint16>(port_));
  connectTimer_->start();
}

bool TCPSocket::Write(const String& bytes) {
  if (socket_->state() != QAbstractSocket::ConnectedState) return false;
  QByteArray data = bytes.toQByteArray();
  return socket_->write(data) == data.size();
}

String TCPSocket::ReadAll() { return String::FromQByteArray(socket_->readAll()); }

void TCPSocket::Close() {
  connectTimer_->stop();
  socket_->abort();
}

bool TCPSocket::IsConnected() const { return socket_->state() == QAbstractSocket::ConnectedState; }

bool TCPSocket::NetworkAvailable() {
  for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
    auto flags = interface.flags();
    if (flags.testFlag(QNetworkInterface::IsLoopBack) || !flags.testFlag(QNetworkInterface::IsUp) ||
        !flags.testFlag(QNetworkInterface::IsRunning))
      continue;
    if (!interface.addressEntries().isEmpty()) return true;
  }
  return false;
}

// The handlers run from copies: a handler may delete the socket, and with it
// the handler's own closure.
void TCPSocket::Event_Connected() {
  if (auto handler = onConnected) handler();
}

void TCPSocket::Event_DataAvailable() {
  if (auto handler = onDataAvailable) handler();
}

void TCPSocket::Event_Error(Error error) {
  if (auto handler = onError) handler(error);
}
