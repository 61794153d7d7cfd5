/*
 * Answers a lookup from the in-process overrides first, then from a key=value file, then with the
 * caller's fallback. The file is read at most once, on the first lookup that no override settles.
 * Both maps sit in one process-wide store, and each public function takes its mutex before
 * touching them.
 */
#include "platform/Settings.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/Paths.h"

namespace Settings {
namespace {

struct Store {
  std::mutex lock;
  bool loaded = false;
  std::map<String, String> fromFile;
  std::map<String, String> overrides;
};

Store& store() {
  static Store instance;
  return instance;
}

void loadFile(Store& s) {
  if (s.loaded) return;
  // Set before the file is opened, so a missing file counts as loaded and is not tried again.
  s.loaded = true;
  const char* explicitFile = std::getenv("LQ_SETTINGS_FILE");
  std::string path = explicitFile && *explicitFile ? explicitFile : (ResourcesFolderPath() + "settings.ini").bytes();
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    String text = String(line).trim();
    if (text.empty() || text.asc() == '#') continue;
    int64_t eq = text.findExact("=");
    if (eq == 0) continue;
    // findExact counts from 1: "a=b" gives 2, so left(1) is the key and mid(3) the value. A
    // repeated key keeps its last value.
    s.fromFile[text.left(eq - 1).trim()] = text.mid(eq + 1).trim();
  }
}

}  // namespace

String Get(const String& key, const String& fallback) {
  Store& s = store();
  std::lock_guard guard(s.lock);
  if (auto hit = s.overrides.find(key); hit != s.overrides.end()) return hit->second;
  loadFile(s);
  if (auto hit = s.fromFile.find(key); hit != s.fromFile.end()) return hit->second;
  return fallback;
}

void Override(const String& key, const String& value) {
  Store& s = store();
  std::lock_guard guard(s.lock);
  s.overrides[key] = value;
}

void ClearOverrides() {
  Store& s = store();
  std::lock_guard guard(s.lock);
  s.overrides.clear();
}

}  // namespace Settings
