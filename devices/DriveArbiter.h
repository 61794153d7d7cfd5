#pragma once

#include <QObject>
#include <cstdint>
#include <functional>

#include "platform/String.h"
#include "platform/Timer.h"

// Notices that disks, partitions or mounted volumes came or went and asks its
// owner for a new device list. Each tick, while the application is in front
// and no build runs, it lists the raw device nodes and the mount table on a
// worker (the tools may be slow; the windows keep answering) and, when the
// answer comes and still no build runs, compares them with what it saw at the
// last comparison; on a difference it stores the new state first and then
// raises BuildDriveList. A tick while a listing is still out starts no second
// one. Setting gDriveOldDriveCount or gDriveOldDeviceCount to -1 forces a
// build at the next comparison; every tick sets the period back to 3000 ms.
class gDriveArbiter : public Timer {
 public:
  gDriveArbiter();

  // Events; only BuildDriveList and Poll are raised.
  std::function<void()> UpdateList;
  std::function<void()> EnableButtons;
  std::function<void()> DisableButtons;
  std::function<void()> BuildDriveList;  // the device or mount state changed
  std::function<void()> Poll;            // at the end of every tick

  int32_t FirstButton = 0;  // kept for the owner; not read

  // One tick; the timer calls it, tests may too.
  void Event_Action() override;
  // A listing is out: its comparison is still to come.
  bool Looking() const { return looking_; }

 private:
  void Compare(const String& devices, const String& mounts);
  bool looking_ = false;
  QObject answers_;  // an answer that comes after the arbiter has gone is dropped
};
