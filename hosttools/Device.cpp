/*
 * Looks up devices and mounts by linear search, first match winning, and parses disk names into
 * numbers. A partition belongs to the whole disk with the same unit number; a mount belongs to a
 * device by equal name. The pointers returned point into the state's own lists, so they last only
 * as long as those elements do.
 */
#include "hosttools/Device.h"

#include <cctype>
#include <cstdlib>

namespace hosttools {

const Device* HostState::Find(const std::string& bsdName) const {
  for (const Device& device : devices)
    if (device.bsdName == bsdName) return &device;
  return nullptr;
}

const Device* HostState::WholeDiskOf(const Device& device) const {
  for (const Device& candidate : devices)
    if (candidate.whole() && candidate.unit == device.unit) return &candidate;
  return nullptr;
}

std::vector<const Device*> HostState::PartitionsOf(const Device& disk) const {
  std::vector<const Device*> partitions;
  for (const Device& candidate : devices)
    if (!candidate.whole() && candidate.unit == disk.unit) partitions.push_back(&candidate);
  return partitions;
}

bool HostState::HasPartitions(const Device& disk) const {
  for (const Device& candidate : devices)
    if (!candidate.whole() && candidate.unit == disk.unit) return true;
  return false;
}

const Mount* HostState::MountOf(const Device& device) const {
  for (const Mount& mount : mounts)
    if (mount.bsdName == device.bsdName) return &mount;
  return nullptr;
}

namespace {
bool readNumber(const std::string& text, size_t* at, int* value) {
  size_t start = *at;
  while (*at < text.size() && std::isdigit(static_cast<unsigned char>(text[*at]))) ++*at;
  // At most six digits, so atoi cannot overflow an int.
  if (*at == start || *at - start > 6) return false;
  if (text[start] == '0' && *at - start > 1) return false;  // one spelling per number
  *value = std::atoi(text.substr(start, *at - start).c_str());
  return true;
}
}  // namespace

bool ParseBsdName(const std::string& name, int* unit, int* partition) {
  if (name.compare(0, 4, "disk") != 0) return false;
  size_t at = 4;
  int u = 0, p = 0;
  if (!readNumber(name, &at, &u)) return false;
  if (at < name.size()) {
    if (name[at] != 's') return false;
    ++at;
    // "disk2s1" gives unit 2, partition 1; "disk2s0", "disk02" and "disk2s1s1" are refused.
    // Partition 0 is kept to mean a name without a partition part.
    if (!readNumber(name, &at, &p) || p == 0 || at != name.size()) return false;
  }
  // Written only once the full name has passed, so a refusal leaves the caller's values alone.
  if (unit) *unit = u;
  if (partition) *partition = p;
  return true;
}

}  // namespace hosttools
