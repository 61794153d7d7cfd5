#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "devices/BuildDriveListClass.h"
#include "devices/DriveArbiter.h"
#include "platform/Timer.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Window.h"
#include "shell/AuthenticatedShell.h"
#include "ui/main/CanvasButton.h"

// The main window, where the road to a scan begins. It tests the
// administrator password once as it opens (mounting the disks first in
// boot-disc mode), follows each device-list build in its status line and
// progress bar, offers the devices in its popup once a build has ended, and
// hands the chosen device to a new scan window. File > Rescan forces a build.
// Closing it ends the run: unless the run is ending anyway it first asks.
//
// The poller starts a build whenever devices or mounts change; the builder's
// events, and with them the popup's rebuild, run on the builder's cooperative
// thread and write the controls directly.
class Window1 : public Window {
 public:
  Window1();
  ~Window1() override;
  static WindowDesign Design();
  static std::vector<ControlDesign> Controls();

  // The one main window, created when none is open.
  static std::shared_ptr<Window1> Instance() { return Window::Instance<Window1>(); }

  // How closing the window ends the run (the application's quit with the
  // exit code); tests replace it, nullptr restores it.
  static void SetQuitHandler(std::function<void(int exitCode)> quit);

  // Parallel to the rows of the device popup PopupMenu1(2): each row's BSD
  // name, "" for a separator. drive0 and drive1 belong to popups the window
  // does not have and stay empty.
  std::vector<String> drive0;
  std::vector<String> drive1;
  std::vector<String> drive2;

  gDriveArbiter DriveArbiter;
  gDriveBuildDriveListClass gDriveBuildDriveListClass1;
  gAuthenticatedShell Shell1;  // tests the password once at opening
  Timer Refresher;             // never switched on

  void Event_Open() override;
  bool Event_CancelClose(bool appQuitting) override;
  void Event_Close() override;
  bool _FileClose_Action();
  bool _FileRescan_Action();
  bool _kCaptionFilekCaptionRescan_Action();

  // The device-list build.
  void DriveArbiter_BuildDriveList();
  void DriveArbiter_DisableButtons();
  void DriveArbiter_UpdateList();
  void gDriveBuildDriveListClass1_Start();
  void gDriveBuildDriveListClass1_GotQuantity(int32_t count);
  void gDriveBuildDriveListClass1_GotDevice(int32_t index);
  void gDriveBuildDriveListClass1_Complete();
  void Shell1_GotLine(gAuthenticatedShell& shell, const String& line);

  // After a build: the explore controls and the popup enabled, the status
  // line and progress bar at rest, the popup rebuilt from the device list.
  void UpdateData();
  void Setup_Pops();
  void FitDevicePopup();

  // The picture buttons and their labels.
  void InitialiseButton(int32_t index);
  void buttons_Open(Canvas& button);
  void buttons_RefreshWindow(gCanvasButton& button);
  void buttons_Action(gCanvasButton& button);
  bool caption_MouseDown(StaticText& label, int x, int y);
  void StaticText1_Open(StaticText& label);

 private:
  bool closingForQuit_ = false;  // the close is the application's quit
  void MountDisks();
  void ExploreSelectedDevice();
};
