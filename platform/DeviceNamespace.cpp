/*
 * Runs the once-a-second update of the device folder and translates between BSD names and device
 * nodes. Start() and the timer both go through Refresh(), which leaves the work to NamespaceSync
 * and emits Changed() only when something changed. The lookups are static and read the folder
 * afresh, so they need no running instance.
 */
#include "platform/DeviceNamespace.h"

#include <limits.h>
#include <stdlib.h>

#include <cstdlib>

#include "hosttools/Environment.h"
#include "hosttools/Namespace.h"
#include "platform/Paths.h"

namespace {

// A path that does not resolve, such as a node that has gone, is compared as it was written.
std::string resolved(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

bool isSystemDev(const String& folder) {
  std::string path = resolved(folder.bytes());
  return path == "/dev" || path == "/dev/";
}

}  // namespace

DeviceNamespace& DeviceNamespace::Instance() {
  static DeviceNamespace instance(DeviceDirectory());
  return instance;
}

DeviceNamespace::DeviceNamespace(const String& folder, const String& sysRoot, const String& devRoot)
    : folder_(folder),
      sync_(std::make_unique<hosttools::NamespaceSync>(folder.bytes(), sysRoot.bytes(), devRoot.bytes())) {
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, [this] { Refresh(); });
}

DeviceNamespace::~DeviceNamespace() = default;

void DeviceNamespace::Start() {
  // A second call must not reset a folder that is already being followed.
  if (timer_.isActive()) return;
  const char* fixture = std::getenv(hosttools::kFixtureVariable);
  if ((fixture && *fixture) || isSystemDev(folder_)) return;
  sync_->Reset();
  Refresh();
  timer_.start();
}

void DeviceNamespace::Stop() { timer_.stop(); }

bool DeviceNamespace::Refresh() {
  // Checked here as well as in Start(), because callers may refresh without starting the timer.
  if (isSystemDev(folder_)) return false;
  bool changed = sync_->Sync();
  if (changed) emit Changed();
  return changed;
}

String DeviceNamespace::BsdNameOfNode(const String& devicePath, const String& folder) {
  // Both sides are resolved, so a link such as one under /dev/disk/by-id finds the entry of the
  // node it leads to.
  std::string wanted = resolved(devicePath.bytes());
  for (const hosttools::NamespaceEntry& entry : hosttools::ReadNamespace(folder.bytes()))
    if (resolved(entry.target) == wanted) return String(entry.bsdName);
  return String();
}

String DeviceNamespace::BsdNameOfNode(const String& devicePath) { return BsdNameOfNode(devicePath, DeviceDirectory()); }

String DeviceNamespace::NodeOfBsdName(const String& bsdName, const String& folder) {
  for (const hosttools::NamespaceEntry& entry : hosttools::ReadNamespace(folder.bytes()))
    if (String(entry.bsdName) == bsdName.trim()) return String(entry.target);
  return String();
}

String DeviceNamespace::NodeOfBsdName(const String& bsdName) { return NodeOfBsdName(bsdName, DeviceDirectory()); }
