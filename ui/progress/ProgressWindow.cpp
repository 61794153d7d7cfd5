/*
 * Joins a Stop button and a progress pane into the window of a running task. Open creates it,
 * fills in the first figures and only then shows it. Later reports pass through mUpdate to the
 * pane, whose timer displays them. Stop sets pCancelled and closes the window, but the task itself
 * has to notice the flag and end.
 */
#include "ui/progress/ProgressWindow.h"

#include "core/LanguageStrings.h"

namespace L = gKestrelmoorLanguageStrings;

WindowDesign ProgressWindow::Design() {
  return {.title = "Untitled",
          .width = 400,
          .height = 460,
          .minWidth = 64,
          .minHeight = 64,
          .maxWidth = 32000,
          .maxHeight = 32000,
          .resizable = true,
          .frame = Frame::Sheet,
          .placement = Placement::Default,
          .closeBox = true,
          .minimizeBox = true,
          .zoomBox = false,
          .backColor = 0xFFFFFF};
}

std::vector<ControlDesign> ProgressWindow::Controls() {
  // The button has the top 60 to itself and the pane the 400 below, which together make the design
  // height of 460.
  return {
      {.name = "cPushButton",
       .kind = ControlKind::PushButton,
       .left = 10,
       .top = 15,
       .width = 380,
       .height = 30,
       .helpTag = L::kText_ButtonCancel(),
       .fontName = "SmallSystem",
       .caption = L::kCaption_Stop(),
       .isDefault = true,
       .isCancel = false},
      {.name = "cProgressInfoPane",
       .kind = ControlKind::Container,
       .make = Make<ProgressInfoPane>,
       .left = 0,
       .top = 60,
       .width = 400,
       .height = 400},
  };
}

ProgressWindow::ProgressWindow(bool data, uint64_t total, const String& caption5, const String& caption6,
                               ProgressClocks clocks)
    : Window(Design(), Controls()) {
  Bind("cPushButton", &PushButton::Action, &ProgressWindow::cPushButton_Action);
  const String rateCaption = data ? L::kCaption_DataSecond() : L::kCaption_FilesSecond();
  // The captions stand in the order of ProgressTexts rows 0 to 6, so a change of order there must
  // be made here too. Row 7, the status line, has no caption.
  cProgressInfoPane()->mSetup(data, total,
                              {L::kCaption_Completed(), L::kCaption_TotalSize(), L::kCaption_Remaining(), rateCaption,
                               L::kCaption_TimeRemaining(), caption5, caption6},
                              std::move(clocks));
}

std::shared_ptr<ProgressWindow> ProgressWindow::Open(bool data, uint64_t total, const String& caption5,
                                                     const String& caption6, Window* parent, ProgressClocks clocks) {
  auto window = Window::New<ProgressWindow>(data, total, caption5, caption6, std::move(clocks));
  // Figures from the first moment: a short task may end before the pane's
  // first tick, and blank rows would say nothing.
  if (auto pane = window->cProgressInfoPane()) {
    // The order matters: mUpdate works out the texts, and the tick copies them into the labels.
    pane->mUpdate(0, "", "", "");
    pane->Timer1_Action();
  }
  window->ShowWithin(parent);
  return window;
}

void ProgressWindow::mUpdate(uint64_t done, const String& text5, const String& text6, const String& text7) {
  // A task may go on reporting until it next checks pCancelled, so reports after the close are
  // dropped here.
  if (IsClosed()) return;
  if (auto pane = cProgressInfoPane()) pane->mUpdate(done, text5, text6, text7);
}

// With an empty last text the status line shows the time of the update.
void ProgressWindow::mUpdate(uint64_t done) { mUpdate(done, "", "", ""); }

void ProgressWindow::mShowNow() {
  if (IsClosed()) return;
  if (auto pane = cProgressInfoPane()) pane->Timer1_Action();
}

void ProgressWindow::cPushButton_Action(PushButton&) {
  // Set before Close, so that code run by the closing already sees that the user stopped the task.
  pCancelled = true;
  Close();
}
