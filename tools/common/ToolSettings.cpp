/*
 * Looks a setting up by reading the file from the top on each call, so an edit is seen by the next
 * call. The first line with the key wins, and a file that cannot be opened yields the fallback.
 */
#include "tools/common/ToolSettings.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "base/Text.h"

namespace toolio {

std::string ToolFolder() {
  char buf[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  std::string path(buf, static_cast<size_t>(n));
  auto slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string ToolSetting(const std::string& key, const std::string& fallback) {
  const char* explicitFile = std::getenv("LQ_SETTINGS_FILE");
  std::string path = explicitFile && *explicitFile ? explicitFile : ToolFolder() + "settings.ini";
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::string_view text = base::Trim(line);
    if (text.empty() || text.front() == '#') continue;
    auto eq = text.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    // A key with nothing after the '=' returns an empty string, not the fallback; "a=b=c" gives
    // "b=c".
    if (base::Trim(text.substr(0, eq)) == key) return std::string(base::Trim(text.substr(eq + 1)));
  }
  return fallback;
}

}  // namespace toolio
