#include "devices/DriveArbiter.h"

#include "core/GlobalState.h"
#include "core/StringRoutines.h"
#include "devices/DriveFunctions.h"
#include "platform/Paths.h"
#include "platform/ShellCommand.h"

gDriveArbiter::gDriveArbiter() {
  SetPeriod(3000);
  SetMode(kModeMultiple);
}

void gDriveArbiter::Event_Action() {
  using namespace gDriveFunctions;
  if (gKestrelmoorGlobals1::gApplication_IsFront && !gDriveBuildDriveListInProgress) {
    const String devices =
        ShellCommand::Run("ls " + gKestrelmoorGlobals1::Str_EscapeChars(DeviceDirectory()) + "rdisk*").output;
    const String mounts = ShellCommand::Run("mount").output;
    const int32_t deviceCount = static_cast<int32_t>(devices.countFields(DeviceDirectory()));
    const int32_t mountCount = static_cast<int32_t>(mounts.countFields(String::FromChar(13)));
    // The texts too: one disk swapped for another keeps both counts.
    const bool changed = mountCount != gDriveOldDriveCount || deviceCount != gDriveOldDeviceCount ||
                         !devices.equalsExactly(gDriveOldDeviceListing) || !mounts.equalsExactly(gDriveOldDriveListing);
    if (changed) {
      gDriveOldDeviceCount = deviceCount;
      gDriveOldDriveCount = mountCount;
      gDriveOldDeviceListing = devices;
      gDriveOldDriveListing = mounts;
      if (BuildDriveList) BuildDriveList();
    }
  }
  SetPeriod(3000);
  if (Poll) Poll();
}
