#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Start and end identifiers: the byte patterns that the signature learner
// derives from example files, and that the scanner looks for when it is given
// the custom formats built from them. Both sides use this one definition.
//
// Bytes text: upper-case hex pairs without separators ("FFD8FF"). Reading it
// accepts lower case too; anything else (odd length, other characters, empty)
// is refused.
//
// Start identifier (offset o, bytes B): holds for a file that begins at s when
// the bytes at s + o equal B. A file of a custom format begins where every one
// of its start identifiers holds. The scanner searches for one of them, the
// anchor (AnchorIndex), and checks the others at the same file start.
//
// End identifier (extra e, bytes B): the file ends e bytes after the end of the
// first occurrence of B that begins at or after the end of the start
// identifiers (so a marker inside the header does not end the file). With
// several end identifiers the earliest end wins. The search looks no further
// than the format's bound, "max:" in KB (2048 when a record gives none); a
// file whose end is not found within the bound has no exact length.
namespace sig {

struct StartIdentifier {
  int32_t offset = 0;
  std::vector<uint8_t> bytes;
  bool operator==(const StartIdentifier&) const = default;
};

struct EndIdentifier {
  int32_t extra = 0;
  std::vector<uint8_t> bytes;
  bool operator==(const EndIdentifier&) const = default;
};

inline constexpr uint64_t kDefaultBoundKB = 2048;

std::string HexFromBytes(std::span<const uint8_t> bytes);
std::optional<std::vector<uint8_t>> BytesFromHex(std::string_view text);

// Whether the identifier holds for a file starting at fileStart, data[0] being
// the byte at position 0; false when its bytes fall outside data.
bool StartHolds(const StartIdentifier& id, std::span<const uint8_t> data, int64_t fileStart);
bool AllStartsHold(const std::vector<StartIdentifier>& ids, std::span<const uint8_t> data, int64_t fileStart);

// The start identifier to search for: the one with the most distinct byte
// values (a run of zeros is a poor anchor), then the longest, then the one
// nearest the file start. Requires a non-empty list.
size_t AnchorIndex(const std::vector<StartIdentifier>& ids);

// Bytes after the file start where the end search begins: the end of the
// furthest start identifier (0 without any).
uint64_t EndSearchFrom(const std::vector<StartIdentifier>& starts);

// The file's length from its end identifiers. fromStart holds the file's bytes
// from its start on (as many as are available, the bound at most is read).
// nullopt when no end identifier is found within min(bound, fromStart.size()).
std::optional<uint64_t> FindEnd(const std::vector<EndIdentifier>& ends, std::span<const uint8_t> fromStart,
                                uint64_t searchFrom, uint64_t boundBytes);

}  // namespace sig
