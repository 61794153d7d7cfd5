#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// One line of /proc/<pid>/mountinfo:
//   id parent major:minor root mount-point options [optional fields] - type source super-options
// The root, mount point, type and source come unescaped; the super options
// stay as written (an option that holds a path is unescaped by its reader).
struct MountInfoLine {
  int64_t id = -1;
  std::string device;  // "major:minor"
  std::string root, mountPoint, type, source, superOptions;
};

std::optional<MountInfoLine> ParseMountInfoLine(std::string_view line);

// A mountinfo field as it was: the kernel writes blanks, tabs, newlines and
// backslashes as three octal digits after a backslash ("\040").
std::string UnescapeMountField(std::string_view field);

}  // namespace base
