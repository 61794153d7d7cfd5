#include "platform/DevicePaths.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "platform/Paths.h"

namespace DevicePaths {

namespace {

bool IsPlainName(const String& name) {
  if (name.empty()) return false;
  for (char c : name.bytes())
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

}  // namespace

String DevicePath(const String& bsdName, Entry entry) {
  if (!IsPlainName(bsdName)) return String();
  return DeviceDirectory() + (entry == Entry::Raw ? "r" : "") + bsdName;
}

String ResolveForRoot(const String& path) {
  if (path.empty()) return String();
  char resolved[PATH_MAX];
  if (!realpath(path.bytes().c_str(), resolved)) return String();
  const std::string real(resolved);
  // Directly under /dev or in one of its folders (/dev/mapper), never a
  // path that merely begins with those letters.
  if (real.rfind("/dev/", 0) != 0 || real.size() <= 5) return String();
  struct stat st {};
  if (stat(resolved, &st) != 0 || !S_ISBLK(st.st_mode)) return String();
  return String(real);
}

String RootDevicePath(const String& bsdName, Entry entry) { return ResolveForRoot(DevicePath(bsdName, entry)); }

}  // namespace DevicePaths
