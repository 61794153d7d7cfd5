#pragma once

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/Text.h"
#include "tests/tools_delvescan/ScanSupport.h"

// The scanner's lines as the application writes and reads them.
namespace delvescan::testing {

inline std::string ScannerPath() { return ResourcesDir() + "Delvescan"; }
inline std::string ListArg() { return " -a " + ResourcesDir() + "Delvelist//"; }

inline std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  for (auto f : base::Split(line, ',')) out.emplace_back(f);
  return out;
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct FileFound {
  uint64_t start, length;
  std::string ext, type, source;
  bool exact;
};

// Parses a found-file line the way the application does: the source is the
// given number of bytes after the ninth comma.
inline std::optional<FileFound> ParseFound(const std::string& line) {
  auto f = Fields(line);
  if (f.size() < 10 || f[0] != "Delvemark" || f[2] != "filefound") return std::nullopt;
  size_t at = 0;
  for (int i = 0; i < 9; ++i) at = line.find(',', at) + 1;
  std::string source = line.substr(at);
  if (source.size() != std::stoull(f[7])) return std::nullopt;
  return FileFound{std::stoull(f[1]), std::stoull(f[3]), f[4], f[5], source, f[8] == "1"};
}

// The preview's argument line as the results list builds it.
inline std::string PreviewLine(uint64_t start, uint64_t length, const std::string& type, uint64_t deviceSize,
                               const std::string& output) {
  return "-o " + std::to_string(start) + " -b 512 -l " + std::to_string(length) + " -h " + type + "// -t " +
         std::to_string(deviceSize) + "  -x 11111 -e disk" + ListArg() + " -w -s -p " + output + "//";
}

}  // namespace delvescan::testing
