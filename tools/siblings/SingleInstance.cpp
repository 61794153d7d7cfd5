#include "tools/siblings/SingleInstance.h"

#include <QLocalSocket>

#include "platform/Paths.h"

namespace {

const QByteArray kActivate = "activate\n";
constexpr int kWaitMs = 2000;

}  // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent) {
  const String folder = PrivateRuntimeFolderPath();
  if (!folder.empty()) path_ = folder.toQString() + name + QStringLiteral(".socket");
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

bool SingleInstance::tell() {
  QLocalSocket socket;
  socket.connectToServer(path_);
  if (!socket.waitForConnected(kWaitMs)) return false;
  socket.write(kActivate);
  if (!socket.waitForBytesWritten(kWaitMs)) return false;
  // The running instance closes the connection once it has read the message.
  socket.waitForDisconnected(kWaitMs);
  return true;
}

void SingleInstance::listen() {
  if (server_.listen(path_)) return;
  // Nobody answered on the socket, so it is left from an instance that
  // ended without removing it.
  QLocalServer::removeServer(path_);
  server_.listen(path_);
}

bool SingleInstance::HandToRunningInstance() {
  if (path_.isEmpty()) return false;
  if (tell()) return true;
  if (server_.listen(path_)) return false;
  // Another instance may have started listening a moment ago.
  if (tell()) return true;
  listen();
  return false;
}

void SingleInstance::accept() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > 64) socket->disconnectFromServer();
        return;
      }
      const bool activate = socket->readLine(64) == kActivate;
      socket->disconnectFromServer();
      if (activate) emit Activated();
    });
  }
}
