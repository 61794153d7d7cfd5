#pragma once

#include <memory>
#include <vector>

#include "platform/gui/Controls.h"
#include "platform/gui/Window.h"

// The Logs window: a floating window holding the log entries written since
// it was created, in one editable text area. One at a time; closing it
// discards its text.
class LogWindow : public Window {
 public:
  LogWindow();
  static WindowDesign Design();
  static std::vector<ControlDesign> Controls();

  // The open Logs window, or a new, empty one, shown.
  static std::shared_ptr<LogWindow> Instance();
  // The open one, or nullptr; never makes one.
  static std::shared_ptr<LogWindow> IfOpen();
  // Makes the Logs window the log's screen target: each screen entry opens
  // the window when none is open and is added at the end of its text, ending
  // with CR. The application object does this when it is made.
  static void TakeScreenEntries();

  Ref<TextArea> EditField1() const { return Get<TextArea>("EditField1"); }
};
