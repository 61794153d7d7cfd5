#pragma once

#include <exception>

#include "core/App.h"
#include "platform/gui/Menu.h"

// The application object: one for the run. Its Open event starts the run
// (shared state, preferences, splash, command prefixes, version check, then
// the main window); its Close event removes the preview files and writes the
// preferences. It handles the four menu commands that belong to no window.
class MyApp : public AppBase {
 public:
  MyApp();
  ~MyApp() override;

  void Event_Deactivate() override;
  void Event_Activate() override;
  void Event_Open() override;
  void Event_Close() override;
  bool Event_UnhandledException(std::exception_ptr error) override;

  bool _AppleAbout_Action();
  bool _HelpVisitWebsite_Action();
  bool _FileWebCheck_Action();
  bool _HelpMenu_Action();

  // True when an exception ended the opening: the run then ends with a
  // non-zero status instead of going on without a window.
  bool StartupFailed() const { return startupFailed_; }

 private:
  bool startupFailed_ = false;
};

// The About and Web Check items of the application's menu bar; throws
// NilObjectException when the application has no menu bar, nullptr when no
// item has the name.
MenuItem* AppleAbout();
MenuItem* FileWebCheck();
