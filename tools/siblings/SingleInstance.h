#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

// One running instance of a sibling per user. The first instance listens on
// a local socket in the private runtime folder (mode 0700, so only the user
// can reach it); a later start finds it listening, tells it to take over
// ("activate") and ends, as launching an application that already runs
// activates it.
class SingleInstance : public QObject {
  Q_OBJECT
 public:
  // name: the sibling's name, which names the socket ("Peekwell.socket").
  explicit SingleInstance(const QString& name, QObject* parent = nullptr);

  // Reaches a running instance and activates it: true when one took the
  // message (this process should then end). Otherwise this process becomes
  // the running instance and listens; false.
  bool HandToRunningInstance();

  // The socket's path ("" when there is no private runtime folder).
  QString SocketPath() const { return path_; }

 signals:
  // Another start asked this instance to take over.
  void Activated();

 private:
  bool tell();
  void listen();
  void accept();

  QString path_;
  QLocalServer server_;
};
