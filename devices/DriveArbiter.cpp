/*
 * Polls for device changes in two halves: Event_Action starts the listings on a worker, and
 * Compare later checks the answer against the state kept in gDriveFunctions. The looking_ flag
 * joins them, set before the request and cleared when the answer arrives.
 */
#include "devices/DriveArbiter.h"

#include <utility>

#include "core/GlobalState.h"
#include "core/StringRoutines.h"
#include "devices/DriveFunctions.h"
#include "platform/Background.h"
#include "platform/ChildProcess.h"
#include "platform/Paths.h"
#include "platform/ShellCommand.h"

gDriveArbiter::gDriveArbiter() {
  SetPeriod(3000);
  SetMode(kModeMultiple);
}

void gDriveArbiter::Event_Action() {
  using namespace gDriveFunctions;
  if (gKestrelmoorGlobals1::gApplication_IsFront && !gDriveBuildDriveListInProgress && !looking_) {
    looking_ = true;
    // The command line and environment are prepared before the worker starts and captured by
    // value, so it reads no shared state.
    const String devicesLine = "ls " + gKestrelmoorGlobals1::Str_EscapeChars(DeviceDirectory()) + "rdisk*";
    AskInBackground<std::pair<String, String>>(
        answers_,
        [devicesLine, environment = ChildEnvironment()] {
          return std::pair{ShellCommand::Run(devicesLine, ShellCommand::kTimeoutMs, environment).output,
                           ShellCommand::Run("mount", ShellCommand::kTimeoutMs, environment).output};
        },
        [this](std::pair<String, String> listings) {
          // Cleared before Compare, which may return early; otherwise no later tick would look
          // again.
          looking_ = false;
          Compare(listings.first, listings.second);
        });
  }
  SetPeriod(3000);
  if (Poll) Poll();
}

void gDriveArbiter::Compare(const String& devices, const String& mounts) {
  using namespace gDriveFunctions;
  // A build begun meanwhile reads the devices itself; the next tick compares.
  if (gDriveBuildDriveListInProgress) return;
  // Splitting at the directory gives one field more than there are paths, 3 for two devices; only
  // equality matters.
  const int32_t deviceCount = static_cast<int32_t>(devices.countFields(DeviceDirectory()));
  const int32_t mountCount = static_cast<int32_t>(mounts.countFields(String::FromChar(13)));
  // The texts too: one disk swapped for another keeps both counts.
  const bool changed = mountCount != gDriveOldDriveCount || deviceCount != gDriveOldDeviceCount ||
                       !devices.equalsExactly(gDriveOldDeviceListing) || !mounts.equalsExactly(gDriveOldDriveListing);
  if (!changed) return;
  // Stored before the event, so a -1 that a build's EndCheck writes is not overwritten here.
  gDriveOldDeviceCount = deviceCount;
  gDriveOldDriveCount = mountCount;
  gDriveOldDeviceListing = devices;
  gDriveOldDriveListing = mounts;
  if (BuildDriveList) BuildDriveList();
}
