#pragma once

#include "platform/gui/Controls.h"
#include "platform/gui/Window.h"

// "A new version of this software is available": OK opens the upgrade page;
// the check box switches future checks off.
class DUVirodAzuzWindow : public Window {
 public:
  DUVirodAzuzWindow();

  void Event_Close() override;

 private:
  void CheckBox1_Action(CheckBox& box);
  void PushButton1_Action(PushButton& button);
  bool _FileClose_Action();
};
