#pragma once

#include <QObject>
#include <QTimer>
#include <memory>

#include "platform/String.h"

namespace hosttools {
class NamespaceSync;
}

// Keeps the device directory (DeviceDirectory(), the folder that plays the
// role of /dev for the rest of the application) in step with the kernel's
// block devices: links disk<N>, disk<N>s<M>, rdisk<N> and rdisk<N>s<M>.
//
// It looks at /sys/class/block once a second rather than listening to udev:
// the look costs a few small reads, works where no udev daemon runs
// (containers, a boot disc), and also sees a medium or loop file that comes or
// goes without a device being added or removed, which only shows as a size
// change. Devices therefore show up in the folder within a second, well inside
// the three-second period of the device-change poller.
class DeviceNamespace : public QObject {
  Q_OBJECT

 public:
  // The application's one instance, on DeviceDirectory().
  static DeviceNamespace& Instance();

  explicit DeviceNamespace(const String& folder, const String& sysRoot = "/sys", const String& devRoot = "/dev");
  ~DeviceNamespace() override;

  // Clears what an earlier run left, numbers the disks present now and starts
  // following the kernel. Does nothing while the host tools are pointed at a
  // test fixture (the fixture then owns the folder), and never manages the
  // real /dev.
  void Start();
  void Stop();
  bool IsRunning() const { return timer_.isActive(); }

  // Brings the folder in step now; true when an entry changed.
  bool Refresh();

  String Folder() const { return folder_; }

  // The BSD name whose entry leads to this device node ("/dev/sda1" →
  // "disk0s1"), or "" when none does.
  static String BsdNameOfNode(const String& devicePath, const String& folder);
  static String BsdNameOfNode(const String& devicePath);
  // The device node behind a BSD name ("disk0s1" → "/dev/sda1"), or "".
  static String NodeOfBsdName(const String& bsdName, const String& folder);
  static String NodeOfBsdName(const String& bsdName);

 signals:
  void Changed();

 private:
  String folder_;
  std::unique_ptr<hosttools::NamespaceSync> sync_;
  QTimer timer_;
};
