/*
 * Accepts a sound file by its first four bytes and plays it by handing its path to a command-line
 * player. Open passes on the path and not the data, so the file must still be there when Play
 * runs.
 */
#include "platform/gui/Sound.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {
bool KnownSoundHeader(const QByteArray& head) {
  return head.startsWith(".snd") || head.startsWith("RIFF") || head.startsWith("FORM") || head.startsWith("OggS") ||
         head.startsWith("fLaC") || head.startsWith("ID3");
}
}  // namespace

std::shared_ptr<Sound> Sound::Open(const String& path) {
  QFile file(path.toQString());
  if (path.empty() || !file.open(QIODevice::ReadOnly)) return nullptr;
  if (!KnownSoundHeader(file.read(4))) return nullptr;
  return std::make_shared<Sound>(path);
}

String Sound::Player() {
  // The order is the preference: the first program found wins, and an empty result means none is
  // installed.
  for (const char* program : {"paplay", "aplay", "play"}) {
    const QString found = QStandardPaths::findExecutable(QString::fromLatin1(program));
    if (!found.isEmpty()) return String::FromQString(found);
  }
  return String();
}

bool Sound::Play() const {
  const String player = Player();
  if (player.empty()) return false;
  QStringList arguments;
  if (!player.endsWith("paplay")) arguments << QStringLiteral("-q");
  arguments << path_.toQString();
  QProcess process;
  process.setProgram(player.toQString());
  process.setArguments(arguments);
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  process.setStandardInputFile(QProcess::nullDevice());
  // True means that the player started, not that the sound was heard; the detached process
  // outlives this local QProcess.
  return process.startDetached();
}
