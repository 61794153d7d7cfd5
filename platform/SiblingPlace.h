#pragma once

#include <QByteArray>
#include <QRect>
#include <optional>

// Where a sibling program opens its window: over the window of the
// application that handed it work. The launch passes that window's frame on
// the screen in the environment; a sibling that already runs gets it with the
// activation the new start hands over. The hand-off file itself stays one
// line, the path.
namespace SiblingPlace {

inline constexpr char kVariable[] = "LQ_OPEN_OVER";

// "x,y,width,height"; "" for an empty frame (no place to open at).
QByteArray Text(const QRect& frame);
// The frame the text names; nothing for an empty text, a malformed one or an
// empty frame.
std::optional<QRect> Read(const QByteArray& text);
// The frame this process's environment names.
std::optional<QRect> FromEnvironment();

}  // namespace SiblingPlace
