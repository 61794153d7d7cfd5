/*
 * Writes a window frame as four comma-separated integers and reads it back, so that it can travel
 * in an environment variable; an empty frame is refused both ways.
 */
#include "platform/SiblingPlace.h"

#include <QList>

namespace SiblingPlace {

QByteArray Text(const QRect& frame) {
  if (frame.isEmpty()) return {};
  return QByteArray::number(frame.x()) + ',' + QByteArray::number(frame.y()) + ',' + QByteArray::number(frame.width()) +
         ',' + QByteArray::number(frame.height());
}

std::optional<QRect> Read(const QByteArray& text) {
  const QList<QByteArray> parts = text.trimmed().split(',');
  if (parts.size() != 4) return std::nullopt;
  int values[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    values[i] = parts[i].trimmed().toInt(&ok);
    // An empty part fails here too: "10,20,,600" has four parts but names no frame.
    if (!ok) return std::nullopt;
  }
  const QRect frame(values[0], values[1], values[2], values[3]);
  if (frame.isEmpty()) return std::nullopt;
  return frame;
}

std::optional<QRect> FromEnvironment() { return Read(qgetenv(kVariable)); }

}  // namespace SiblingPlace
