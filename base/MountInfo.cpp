/*
 * Turns one mountinfo line into a MountInfoLine, or nullopt when its layout or id does not fit.
 * The line is split at blanks before any field is unescaped, because a decoded "\040" would
 * otherwise cut a path in two.
 */
#include "base/MountInfo.h"

#include <algorithm>
#include <vector>

#include "base/Text.h"

namespace base {

std::string UnescapeMountField(std::string_view field) {
  const auto octal = [](char c) { return c >= '0' && c <= '7'; };
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // The length test keeps the three digit reads inside the field; an incomplete escape is copied
    // as it stands.
    if (field[i] == '\\' && field.size() - i >= 4 && octal(field[i + 1]) && octal(field[i + 2]) &&
        octal(field[i + 3])) {
      // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank. Output is not decoded again, so "\134040"
      // becomes the text "\040".
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

std::optional<MountInfoLine> ParseMountInfoLine(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::string_view piece : Split(Trim(line), ' '))
    if (!piece.empty()) fields.push_back(piece);
  // Six fields before the separator, type and source after it.
  if (fields.size() < 9) return std::nullopt;
  // The search starts after the six fixed fields, so a root or mount point named "-" is not
  // mistaken for the separator.
  const auto dash = std::find(fields.begin() + 6, fields.end(), std::string_view("-"));
  if (dash == fields.end() || fields.end() - dash < 3) return std::nullopt;
  const auto id = ParseI64(fields[0]);
  if (!id) return std::nullopt;
  MountInfoLine mount;
  mount.id = *id;
  mount.device = std::string(fields[2]);
  mount.root = UnescapeMountField(fields[3]);
  mount.mountPoint = UnescapeMountField(fields[4]);
  mount.type = UnescapeMountField(dash[1]);
  mount.source = UnescapeMountField(dash[2]);
  if (fields.end() - dash >= 4) mount.superOptions = std::string(dash[3]);
  return mount;
}

}  // namespace base
