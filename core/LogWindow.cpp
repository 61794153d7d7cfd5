/*
 * Remembers one log window through a single weak pointer and feeds it from the log. A screen entry
 * reaches the handler installed here, which asks for the open window, has one made and shown if
 * there is none, and appends the text. Lookup with and without creation read the same pointer, so
 * they agree on which window is current.
 */
#include "core/LogWindow.h"

#include "core/LanguageStrings.h"
#include "core/LogModule.h"

namespace {
// Weak, so this record alone does not keep a window alive.
std::weak_ptr<LogWindow>& Current() {
  static std::weak_ptr<LogWindow> current;
  return current;
}
}  // namespace

WindowDesign LogWindow::Design() {
  return {.title = gKestrelmoorLanguageStrings::kCaption_Logs(),
          .width = 300,
          .height = 300,
          .minWidth = 64,
          .minHeight = 64,
          .maxWidth = 32000,
          .maxHeight = 32000,
          .resizable = true,
          .frame = Frame::Floating,
          .placement = Placement::Default,
          .closeBox = true,
          .minimizeBox = true,
          .zoomBox = false};
}

std::vector<ControlDesign> LogWindow::Controls() {
  return {
      {.name = "EditField1",
       .kind = ControlKind::TextArea,
       .left = 0,
       .top = 0,
       .width = 300,
       .height = 280,
       .locks = Lock::All,
       .fontName = "monaco",
       .fontSize = 9,
       .textColor = 0x000000,
       .multiline = true,
       .readOnly = false,
       .border = true,
       .scrollVertical = true,
       .scrollHorizontal = false},
  };
}

LogWindow::LogWindow() : Window(Design(), Controls()) {}

std::shared_ptr<LogWindow> LogWindow::Instance() {
  std::shared_ptr<LogWindow> window = IfOpen();
  if (!window) {
    window = Window::New<LogWindow>();
    Current() = window;
    window->Show();
  }
  return window;
}

std::shared_ptr<LogWindow> LogWindow::IfOpen() {
  std::shared_ptr<LogWindow> window = Current().lock();
  // Another owner may still hold a window after it was closed, so a successful lock is not enough.
  if (window && !window->IsClosed()) return window;
  return nullptr;
}

void LogWindow::TakeScreenEntries() {
  // The window is looked up at each entry, not captured, so entries written after a close go to a
  // fresh window.
  LogModule::SetScreenTarget([](const String& entry) {
    // Added at the end of whatever the area holds (the user may have typed);
    // appending keeps a long log from being copied at every entry.
    if (Ref<TextArea> area = Instance()->EditField1()) area->AppendText(entry + String::FromChar(13));
  });
}
