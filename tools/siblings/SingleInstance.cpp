#include "tools/siblings/SingleInstance.h"

#include <QLocalSocket>
#include <QLockFile>

#include "platform/Paths.h"

namespace {

// "activate", then the owner and "over=" with the place, each only when
// there is one.
const QByteArray kActivate = "activate";
const QByteArray kOver = "over=";
constexpr int kWaitMs = 2000;
constexpr qint64 kLongestMessage = 128;
constexpr int kLockWaitMs = 10000;

}  // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent) {
  const String folder = PrivateRuntimeFolderPath();
  if (!folder.empty()) path_ = folder.toQString() + name + QStringLiteral(".socket");
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

bool SingleInstance::tell(const QByteArray& owner, const QByteArray& place) {
  QLocalSocket socket;
  socket.connectToServer(path_);
  if (!socket.waitForConnected(kWaitMs)) return false;
  QByteArray message = kActivate;
  if (!owner.isEmpty()) message += " " + owner;
  if (!place.isEmpty()) message += " " + kOver + place;
  socket.write(message + "\n");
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

bool SingleInstance::HandToRunningInstance(const QByteArray& owner, const QByteArray& place) {
  if (path_.isEmpty()) return false;
  // Held until this start listens or has handed over; a lock left by a
  // start that died is taken over (QLockFile knows its process).
  QLockFile decision(path_ + QStringLiteral(".lock"));
  decision.tryLock(kLockWaitMs);
  if (tell(owner, place)) return true;
  listen();
  return false;
}

void SingleInstance::accept() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kLongestMessage) socket->disconnectFromServer();
        return;
      }
      const QByteArray line = socket->readLine(kLongestMessage).trimmed();
      socket->disconnectFromServer();
      const QList<QByteArray> words = line.split(' ');
      if (words.isEmpty() || words.front() != kActivate) return;
      QByteArray owner, place;
      for (qsizetype i = 1; i < words.size(); ++i) {
        if (words[i].startsWith(kOver))
          place = words[i].mid(kOver.size());
        else if (!words[i].isEmpty())
          owner = words[i];
      }
      emit Activated(owner, place);
    });
  }
}
