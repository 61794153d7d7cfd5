#pragma once

#include <exception>
#include <functional>

#include "platform/String.h"

class MenuBar;

// The application object: one for the run. The system's own application
// class derives from it and overrides the events it handles.
class Application {
 public:
  Application();
  virtual ~Application();
  static Application* Current();

  MenuBar* GetMenuBar() const { return menuBar_; }
  void SetMenuBar(MenuBar* bar) { menuBar_ = bar; }
  // Application-wide menu handler by item name (needs the menu bar).
  void AddMenuHandler(const String& name, std::function<bool()> handler);

  // Raises Open, runs the event loop until Quit, raises Close and returns the
  // exit code. A Quit during Open skips the loop.
  int Run();
  // Closes every window (each may refuse, and then nothing quits) and ends
  // the run with the exit code: its loop ends, or, asked for outside it, Run
  // skips it. Without an application object it ends the running loops.
  static bool Quit(int exitCode = 0);

  virtual void Event_Open() {}
  virtual void Event_Close() {}
  virtual void Event_Activate() {}
  virtual void Event_Deactivate() {}
  // An exception that reached the event loop; true means handled. The run
  // goes on either way.
  virtual bool Event_UnhandledException(std::exception_ptr error) {
    (void)error;
    return false;
  }

 private:
  MenuBar* menuBar_ = nullptr;
  bool running_ = false;
  bool inLoop_ = false;  // the run's event loop is running
  bool quitRequested_ = false;
  int exitCode_ = 0;
};
