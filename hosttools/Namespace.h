#pragma once

#include <map>
#include <string>
#include <vector>

// The device namespace: a folder that plays the role of the older platform's
// /dev, holding links disk<N>, disk<N>s<M>, rdisk<N> and rdisk<N>s<M> to the
// kernel's block devices. A whole disk takes the kernel's disk sequence
// number, which the kernel never hands out twice in one boot: a disk keeps its
// number across restarts of the application, and a swapped disk or a loop
// device attached anew never inherits the record of the one before it. On a
// kernel without sequence numbers, disks are numbered in the order first seen
// (by kernel name within one look), never twice in one run. Partitions take
// s + the kernel's partition number. Devices of size 0 (an unattached loop
// device, an empty drive) are left out.
namespace hosttools {

struct KernelBlockDevice {
  std::string name;      // sda, sda1, loop0p2
  std::string parent;    // sda for sda1; empty for a whole disk
  int partition = 0;     // the kernel's partition number; 0 for a whole disk
  std::string identity;  // changes when a different medium or disk takes the name
  int sequence = -1;     // the kernel's disk sequence number; -1 when it has none
};

// The block devices of size > 0 under <sysRoot>/class/block.
std::vector<KernelBlockDevice> ScanKernelDevices(const std::string& sysRoot);

struct NamespaceEntry {
  std::string bsdName;  // disk0s1
  int unit = 0;
  int partition = 0;
  std::string target;  // /dev/sda1, or the entry itself when it is no link (fixtures)
};

// The entries disk<N> and disk<N>s<M> of a namespace folder, by unit and partition.
std::vector<NamespaceEntry> ReadNamespace(const std::string& deviceDirectory);

// Keeps a namespace folder in step with the kernel. One instance is one run.
class NamespaceSync {
 public:
  NamespaceSync(std::string deviceDirectory, std::string sysRoot = "/sys", std::string devRoot = "/dev");

  // Creates the folder (private) and removes the entries an earlier run left.
  bool Reset();
  // Brings the links in line with the kernel; true when anything changed.
  bool Sync();
  // What the folder should hold now, computed without touching it.
  std::vector<NamespaceEntry> Plan();

 private:
  struct Known {
    std::string identity;
    int unit;
  };
  std::string directory_, sysRoot_, devRoot_;
  std::map<std::string, Known> known_;  // kernel name of a whole disk
  int nextUnit_ = 0;                    // above every number handed out in this run
};

// The numbering a fresh run would give right now (used by a tool that finds
// the namespace folder empty, so it still answers for this machine).
std::vector<NamespaceEntry> FreshNamespace(const std::string& sysRoot = "/sys", const std::string& devRoot = "/dev");

}  // namespace hosttools
