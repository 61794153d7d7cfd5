#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

// One running instance of a sibling per user. The first instance listens on
// a local socket in the private runtime folder (mode 0700, so only the user
// can reach it); a later start finds it listening, tells it to take over
// ("activate", with the application that launched it and the place its
// window is to open at) and ends, as launching an application that already
// runs activates it. Starts decide
// one at a time (a lock file beside the socket), so two starts at once
// never both listen.
class SingleInstance : public QObject {
  Q_OBJECT
 public:
  // name: the sibling's name, which names the socket ("Peekwell.socket").
  explicit SingleInstance(const QString& name, QObject* parent = nullptr);

  // Reaches a running instance and activates it on behalf of owner (the
  // launching application's process id, or ""), with place (where a window
  // it opens goes, SiblingPlace's text, or ""): true when one took the
  // message (this process should then end). Otherwise this process becomes
  // the running instance and listens; false.
  bool HandToRunningInstance(const QByteArray& owner = {}, const QByteArray& place = {});

  // The socket's path ("" when there is no private runtime folder).
  QString SocketPath() const { return path_; }

 signals:
  // Another start asked this instance to take over, for owner, with the
  // place to open at ("" when it named none).
  void Activated(const QByteArray& owner, const QByteArray& place);

 private:
  bool tell(const QByteArray& owner, const QByteArray& place);
  void listen();
  void accept();

  QString path_;
  QLocalServer server_;
};
