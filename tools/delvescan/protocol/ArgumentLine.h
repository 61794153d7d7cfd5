#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace delvescan {

// One argument line of the prompt loop. Options come in any order, separated
// by one or more blanks; the values of -a, -c, -h, -p and -d run to the next
// "//" and may hold blanks.
struct Arguments {
  std::optional<uint64_t> offset;      // -o
  std::optional<uint64_t> length;      // -l
  std::optional<uint64_t> deviceSize;  // -t
  std::optional<uint64_t> blockSize;   // -b
  std::string flags;                   // -x: five category flags, and "1" for byte by byte
  std::string media;                   // -e
  std::string formatList;              // -a
  std::string customFormats;           // -c
  std::string extractType;             // -h
  std::string outputPath;              // -p
  std::string source;                  // -d
  bool scan = false;                   // -v
  bool listFormats = false;            // -z
  bool help = false;                   // -?

  bool byteByByte() const { return flags.size() >= 6 && flags[5] == '1'; }
  std::string categories() const { return flags.substr(0, 5); }
};

// Parses the line into `into` (a source line adds its -d to the same
// arguments). Returns an error text for a malformed line.
std::optional<std::string> ParseArguments(std::string_view line, Arguments& into);

}  // namespace delvescan
