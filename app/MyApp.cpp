#include "app/MyApp.h"

#include "app/GlobalInitialise.h"
#include "app/Preferences.h"
#include "app/StartupTrace.h"
#include "app/StartupWindow.h"
#include "app/VersionCheck.h"
#include "core/DialogWindow.h"
#include "core/HelpAndLaunch.h"
#include "core/GlobalState.h"
#include "core/LanguageStrings.h"
#include "core/Pictures.h"
#include "core/SubAppGlobals.h"
#include "core/TypeValueArray.h"
#include "devices/DriveFunctions.h"
#include "platform/Paths.h"
#include "platform/gui/Control.h"
#include "salvage/TallowmereFunctions.h"
#include "ui/main/Window1.h"

namespace {

MenuItem* ItemOfApplicationBar(const String& name) {
  AppBase* app = App();
  if (!app || !app->GetMenuBar()) throw NilObjectException();
  return app->GetMenuBar()->Item(name);
}

// The drive pictures draw through their masks wherever they are used; the
// external mask serves three of them.
void MaskDrivePictures() {
  static bool masked = false;
  if (masked) return;
  masked = true;
  const std::pair<PicturePtr (*)(), PicturePtr (*)()> pairs[] = {
      {InternalImage, InternalMask},  {ExternalImage, ExternalMask},   {applefree, ExternalMask},
      {UnMountedImage, ExternalMask}, {RemovableImage, RemovableMask},
  };
  for (const auto& [picture, mask] : pairs) {
    PicturePtr image = picture();
    PicturePtr maskImage = mask();
    // A picture that failed to load is left as it is: the drive list then
    // shows that icon without transparency, and start-up goes on.
    if (!image || !maskImage) continue;
    image->Mask()->GetGraphics().DrawPicture(maskImage.get(), 0, 0);
  }
}

}  // namespace

MenuItem* AppleAbout() { return ItemOfApplicationBar("AppleAbout"); }
MenuItem* FileWebCheck() { return ItemOfApplicationBar("FileWebCheck"); }

MyApp::MyApp() = default;
MyApp::~MyApp() = default;

void MyApp::Event_Deactivate() { gKestrelmoorGlobals1::gApplication_IsFront = false; }

void MyApp::Event_Activate() { gKestrelmoorGlobals1::gApplication_IsFront = true; }

void MyApp::Event_Open() {
  using namespace gKestrelmoorGlobals1;
  StartupTrace::Record("Event_Open");
  try {
    gDriveFunctions::gDrives = std::make_shared<gTypeValueArray>();
    StartupTrace::Record("gDrives");
    MaskDrivePictures();
    StartupTrace::Record("MaskDrivePictures");
    // Sockets, the device folder and preview files live there: a folder that
    // may be somebody else's is not used, and the run does not go on.
    if (const String problem = PrivateFoldersProblem(); !problem.empty()) {
      StartupTrace::Record("PrivateFoldersRefused");
      gDialogFunctions::Global_Dialog(SubAppGlobals::kApplication_Name() +
                                      " cannot keep its private files: " + problem +
                                      ". Remove that folder, or log in so that XDG_RUNTIME_DIR is set, and start "
                                      "again.");
      startupFailed_ = true;
      Application::Quit(1);
      return;
    }
    Global_Initialise();
    if (gDoQuit) {
      StartupTrace::Record("Quit");
      Application::Quit(0);
      return;
    }
    Window1::Instance()->Show();
    StartupTrace::Record("Window1");
    gDoneStartup = true;
    StartupTrace::Record("gDoneStartup");
  } catch (...) {
    // A run must never go on without a window: end it with a failure status.
    StartupTrace::Record("StartupFailed");
    startupFailed_ = true;
    Application::Quit(1);
  }
}

void MyApp::Event_Close() {
  StartupTrace::Record("Event_Close");
  TallowmereFunctions::Salvage_RemovePreview();
  StartupTrace::Record("Salvage_RemovePreview");
  PreferencesModule1::Global_WritePrefs();
  StartupTrace::Record("Global_WritePrefs");
}

bool MyApp::Event_UnhandledException(std::exception_ptr error) {
  (void)error;
  return true;
}

bool MyApp::_AppleAbout_Action() {
  gStartupWindow::Instance()->Show();
  return false;
}

bool MyApp::_HelpVisitWebsite_Action() {
  gKestrelmoorGlobals1::FS_ShowMakerWebsite();
  return false;
}

bool MyApp::_FileWebCheck_Action() {
  DUVirodAzuzModule::ToggleWebCheck();
  return false;
}

bool MyApp::_HelpMenu_Action() {
  gKestrelmoorGlobals1::FS_ShowHelp("index.html");
  return false;
}
