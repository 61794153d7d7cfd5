#pragma once

#include <vector>

#include "platform/String.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Window.h"

// The one modal message dialog: the action icon, the message centred below
// it and one or two buttons. PushButton3(1) is the right-hand, default button
// (Return, Enter); PushButton3(0) the left-hand one, shown only for a
// question.
class gDialogWindow : public Window {
 public:
  gDialogWindow();
  static WindowDesign Design();
  static std::vector<ControlDesign> Controls();

  // Sets up the dialog for the message, shows it modally and returns once it
  // has closed; result then tells how.
  void Constructor(const String& message, int height, const String& caption1, const String& caption2);

  // True when closed through the default button, Return or Enter.
  bool result = false;

  void Canvas1_Paint(Canvas& canvas, Graphics& g);
  void PushButton3_Action(PushButton& button);
  bool _FileClose_Action();
  bool Event_KeyDown(const String& key) override;
  void Event_Deactivate() override;
  void Event_Resized() override;
  void Event_Resizing() override;
  void Event_Close() override;

 private:
  void CentreIcon();
};

namespace gDialogFunctions {

// Shows the message and waits for the answer: true when the first (default,
// right-hand) button was chosen. The second button shows caption2 and is
// left out when caption2 is the OK caption, so a question passes its
// affirmative caption first: Global_Dialog(text, kCaption_Quit(),
// kCaption_Cancel()).
bool Global_Dialog(const String& message, const String& caption1, const String& caption2);
// A single OK button.
bool Global_Dialog(const String& message);

// The dialog's height for a message of that measured width: 20 pixels more
// for every started 280 pixels (the label's width) on top of 220.
int DialogHeightForWidth(double width);
// The width of the message drawn as one line in the dialog's font.
double MessageWidth(const String& message);
// The dialog's height for a message: DialogHeightForWidth of its width, and
// for a message of several lines (CR or LF) 20 pixels on top of 220 for
// every started label width of each line, an empty line counting as one, so
// that its last line is shown whole.
int DialogHeightForMessage(const String& message);

}  // namespace gDialogFunctions
