#pragma once

#include "base/Text.h"
#include "tests/support/TempFolder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// Shared by the host-layer tests: temporary folders, running a command line
// through the real bash with the stand-ins first on PATH, and reading the
// tools' output the way the application's parsers do.
namespace hosttest {

using TempFolder = testsupport::TempFolder;

inline std::string ShellWord(const std::string& text) {
  std::string word = "'";
  for (char c : text) word += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

inline std::string HostToolsDir() {
  const char* dir = std::getenv("LQ_HOSTTOOLS_DIR");
  return dir ? dir : "";
}

struct ShellResult {
  std::string out;
  int status = -1;
};

// Runs commandLine with bash, the stand-ins first on PATH and the given
// environment; stdout only, as the application reads a command's output.
inline ShellResult RunShell(const std::string& commandLine,
                            const std::vector<std::pair<std::string, std::string>>& env) {
  std::string line = "env PATH=" + ShellWord(HostToolsDir()) + ":\"$PATH\"";
  for (const auto& [key, value] : env) line += " " + key + "=" + ShellWord(value);
  line += " bash -c " + ShellWord(commandLine);
  ShellResult result;
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, got);
  int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

inline void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
}

// A trimmed copy (base::Trim gives a view into its argument).
inline std::string TrimText(std::string_view text) { return std::string(base::Trim(text)); }

// The pieces between separators of any length (base::Split takes one character).
inline std::vector<std::string> SplitText(const std::string& text, const std::string& separator) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + separator.size())
    fields.push_back(text.substr(start, at - start));
  fields.push_back(text.substr(start));
  return fields;
}

}  // namespace hosttest
