#pragma once

#include <memory>

#include "platform/gui/Window.h"

// The main window. Closing it ends the run: unless the run is ending anyway
// it first asks whether to quit.
//
// This form carries what the start and end of a run need (the accessor, the
// question, the quit); the device list, its popup and the picture buttons
// come with the full window.
class Window1 : public Window {
 public:
  Window1();

  // The one main window, created when none is open.
  static std::shared_ptr<Window1> Instance() { return Window::Instance<Window1>(); }

  bool Event_CancelClose(bool appQuitting) override;
  void Event_Close() override;

 private:
  bool _FileClose_Action();
};
