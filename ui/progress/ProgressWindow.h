#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gui/Controls.h"
#include "platform/gui/Window.h"
#include "ui/progress/ProgressInfoPane.h"

// The window every long task shows while it runs: a Stop button above one
// progress pane. The task creates one per run with Open, reports through
// mUpdate, checks pCancelled at its own pace, and closes the window when it
// ends. A closed window stays a valid object: updates to it do nothing.
//
//   auto progress = ProgressWindow::Open(true, totalBytes, kCaption_BadBlocks(), kCaption_Found());
//   progress->mUpdate(done, badBlocks, found, "");
//   if (progress->pCancelled) ...
//   progress->Close();
class ProgressWindow : public Window {
 public:
  // Shown at once and not modal; the caller goes on with its task. data:
  // the figures are byte counts (else items); caption5 and caption6 name the
  // caller's two rows. The window hangs from parent (the task's window;
  // nullptr: the frontmost one), centred on it and titled as it.
  static std::shared_ptr<ProgressWindow> Open(bool data, uint64_t total, const String& caption5, const String& caption6,
                                              Window* parent = nullptr, ProgressClocks clocks = {});

  static WindowDesign Design();
  static std::vector<ControlDesign> Controls();

  void mUpdate(uint64_t done, const String& text5, const String& text6, const String& text7);
  void mUpdate(uint64_t done);
  // Copies the latest figures into the window now rather than at the pane's
  // next tick: a task's first figures, which a short task would otherwise
  // close over before they ever show.
  void mShowNow();

  void cPushButton_Action(PushButton& button);

  Ref<PushButton> cPushButton() const { return Get<PushButton>("cPushButton"); }
  Ref<ProgressInfoPane> cProgressInfoPane() const { return Get<ProgressInfoPane>("cProgressInfoPane"); }

  // Set once the user pressed Stop (by click or Return); closing the window
  // otherwise leaves it false.
  bool pCancelled = false;

 private:
  friend class Window;
  ProgressWindow(bool data, uint64_t total, const String& caption5, const String& caption6, ProgressClocks clocks);
};
