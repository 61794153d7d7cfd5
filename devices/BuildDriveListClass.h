#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "devices/DriveTypeValueClass.h"
#include "platform/String.h"
#include "platform/Thread.h"

// The worker thread that builds and refreshes the shared device list
// gDriveFunctions::gDrives in place: one record per disk, partition or volume,
// named by its BSD name, merged by name into the record already listed (which
// keeps its place and the keys a build does not write again), and records of
// devices that have gone or that the filters refuse removed one by one.
//
// Its command lines run through the host tools with the device directory in
// place of /dev, each on a worker while this thread waits and gives way, so
// the windows keep answering during a slow listing. The events run on this
// thread, so their handlers may touch widgets.
class gDriveBuildDriveListClass : public Thread {
 public:
  gDriveBuildDriveListClass() = default;
  ~gDriveBuildDriveListClass() override;

  // Filters, set by the owner before the thread runs.
  bool devonly = false;            // whole disks only; the volume pass then skips mount data and the vanished test
  bool nosmart = true;             // kept for the owner; not read
  String mediatype;                // when set: only disks that a registry search for it names
  bool allowcd = true;             // keep optical media
  bool volumeonly = false;         // partitions whose "Content" begins "Apple_HFS" only
  bool hidedevvolnames = false;    // kept for the owner; not read
  double maxsize = 0;              // above 0: drop devices larger than this many bytes
  double minsize = 0;              // above 0: drop devices smaller than this
  bool allowCDsubvolumes = false;  // kept for the owner; not read

  // Events; each runs only when the owner has set it.
  std::function<void(int32_t count)> GotQuantity;  // the progress maximum, once per build
  std::function<void(int32_t index)> GotDevice;    // the progress value
  std::function<void()> Complete;                  // after the build, once the in-progress flag is clear
  std::function<void()> Start;                     // before the build

  // The body of one build: the device listing, the registry, titles, volumes
  // and the end check. The thread's run wraps it in the Start and Complete
  // events and the in-progress flag, and skips it while another build runs.
  void BuildList_MacOS();
  // From the kernel's partition table, df and the kernel log. Nothing calls it.
  void BuildList_Linux();
  // From the framework's mounted volumes. Nothing calls it.
  void BuildList_Win32();

 protected:
  void Event_Run() override;

  // A command line and its whole output (line ends as CR); this thread gives
  // way until it has ended.
  virtual String RunCommand(const String& commandLine);
  // Shows the "no suitable devices" message; the run then ends.
  virtual void ShowNoDevicesMessage();
  // Asks the application to end with this exit code.
  virtual void RequestQuit(int exitCode);

 private:
  void RaiseGotDevice(int32_t index) {
    if (GotDevice) GotDevice(index);
  }
  // The steps after the registry pass; n is the progress counter.
  void TitlePass(int32_t& n);
  void VolumePass();
  void EndCheck();
  // What "ls" listed when the build began: an empty list is only believed
  // when the devices stood still meanwhile.
  String listingAtStart_;
  // The build found no device: said once the build has ended and the main
  // window shows that it no longer searches.
  bool noDevicesFound_ = false;
  bool RegistryBlock(const String& block);
  void SetIcon(const String& name, const PicturePtr& picture, const PicturePtr& mask);
};
