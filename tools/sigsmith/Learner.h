#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/common/Identifier.h"

// Learns a format's identifiers from example files of it.
//
// Start identifiers are runs of bytes that every example holds at the same
// offset within its first kHeadBytes. Runs of one repeated byte value (zero
// padding, reserved fields) are used only when nothing else is common. At most
// kMaxStarts runs are kept, the first common run always among them, each cut
// to kMaxIdentifierBytes.
//
// The end identifier is a run of bytes that every example holds at the same
// distance (the extra) before its end. It is given only when it gives back
// every example's exact length under the scanner's end rule (Identifier.h):
// the marker is taken no shorter than needed for its first occurrence after
// the header to be the one at the end, in every example, within the bound.
namespace learn {

inline constexpr size_t kHeadBytes = 512;
inline constexpr size_t kMaxStarts = 4;
inline constexpr size_t kMaxIdentifierBytes = 16;
inline constexpr size_t kMaxEndMarker = 64;
inline constexpr size_t kMaxExtra = 64;

struct Example {
  uint64_t size = 0;
  std::vector<uint8_t> bytes;  // the whole file when it fits the bound, else its head
};

// Reads an example; nullopt when it cannot teach anything: it cannot be read,
// is not a regular file or a block device (OpenSource), or is empty.
std::optional<Example> ReadExample(const std::string& path, uint64_t boundBytes);

std::vector<sig::StartIdentifier> LearnStarts(const std::vector<Example>& examples);
std::optional<sig::EndIdentifier> LearnEnd(const std::vector<Example>& examples,
                                           const std::vector<sig::StartIdentifier>& starts, uint64_t boundBytes);

}  // namespace learn
