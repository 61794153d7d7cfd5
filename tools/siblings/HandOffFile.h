#pragma once

#include <functional>
#include <optional>

#include <QString>

// The hand-off file "path.txt" in the private temporary folder: one line, the
// shell path of what the application hands over. Both siblings watch the same
// file, so each takes only what is meant for it (the preview a file, the
// renamer a folder) and leaves anything else for the other.
namespace HandOffFile {

// The path named in "path.txt" when `wanted` accepts it; the file is then
// removed. nullopt (and the file left) when there is none, it is empty or
// unreadable, or `wanted` refuses it.
std::optional<QString> Take(const std::function<bool(const QString& path)>& wanted);

}  // namespace HandOffFile
