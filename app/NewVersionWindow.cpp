/*
 * Shows the notice of a new version and acts on the answer. The two design functions describe the
 * window and its controls, and the constructor ties the controls to handlers by name. The check
 * box saves its setting at once, the button opens the upgrade page and closes the window, and
 * closing refreshes the Web Check menu caption.
 */
#include "app/NewVersionWindow.h"

#include "app/Preferences.h"
#include "app/VersionCheck.h"
#include "core/App.h"
#include "core/GlobalState.h"
#include "core/LanguageStrings.h"
#include "core/SubAppGlobals.h"
#include "platform/gui/Desktop.h"

namespace L = gKestrelmoorLanguageStrings;

namespace {

// Built on each call, so the title is fetched when a window is made rather than at program start.
WindowDesign TheDesign() {
  return WindowDesign{.title = L::kCaption_NewVersion(),
                      .width = 360,
                      .height = 150,
                      .resizable = false,
                      .frame = Frame::Document,
                      .placement = Placement::OverParent,
                      .closeBox = true,
                      .minimizeBox = false,
                      .zoomBox = false};
}

// The names are the ones the constructor binds to, so a rename has to be made in both places.
// Controls are 340 wide with margins of 10, filling the width of 360. The text ends at 70, where
// the check box starts, and the button ends at 137 of the height of 150.
std::vector<ControlDesign> TheControls() {
  return {
      {.name = "StaticText1",
       .kind = ControlKind::StaticText,
       .left = 10,
       .top = 10,
       .width = 340,
       .height = 60,
       .fontName = "SmallSystem",
       .textColor = 0x000000,
       .align = Align::Center,
       .multiline = true,
       .caption = L::kText_NewVersion()},
      {.name = "CheckBox1",
       .kind = ControlKind::CheckBox,
       .left = 10,
       .top = 70,
       .width = 340,
       .height = 20,
       .helpTag = L::kText_CheckboxDisableFutureChecks(),
       .tabIndex = 1,
       .fontName = "SmallSystem",
       .caption = L::kText_DisableFutureChecksForNewVersions(),
       .value = false},
      {.name = "PushButton1",
       .kind = ControlKind::PushButton,
       .left = 10,
       .top = 102,
       .width = 340,
       .height = 35,
       .helpTag = L::kText_ButtonShowNewVersion(),
       .tabIndex = 2,
       .fontName = "SmallSystem",
       .caption = L::kCaption_OK(),
       .isDefault = true,
       .isCancel = false},
  };
}

// Only a web address goes to the browser.
bool IsWebAddress(const String& address) { return address.startsWith("https://") || address.startsWith("http://"); }

}  // namespace

DUVirodAzuzWindow::DUVirodAzuzWindow() : Window(TheDesign(), TheControls()) {
  // Without an application object the window is simply given no menu bar.
  if (AppBase* app = App()) SetMenuBar(app->GetMenuBar());
  Bind("CheckBox1", &CheckBox::Action, &DUVirodAzuzWindow::CheckBox1_Action);
  Bind("PushButton1", &PushButton::Action, &DUVirodAzuzWindow::PushButton1_Action);
  AddMenuHandler("FileClose", &DUVirodAzuzWindow::_FileClose_Action);
}

void DUVirodAzuzWindow::CheckBox1_Action(CheckBox& box) {
  // A tick means checks are off, and clearing it turns them on again. The preferences are written
  // right away, so the choice does not wait for the end of the run.
  gKestrelmoorGlobals1::gPrefsDisableFutureVersionChecks = box.Value();
  PreferencesModule1::Global_WritePrefs();
}

void DUVirodAzuzWindow::PushButton1_Action(PushButton& button) {
  (void)button;
  const String page = SubAppGlobals::kApplication_URLforUpgrade();
  // An address that is empty or of another scheme opens nothing, yet the window still closes.
  if (IsWebAddress(page)) Desktop::OpenURL(page);
  Close();
}

// The check box may have changed the setting that the menu caption reflects, so the caption is
// brought up to date once, on closing.
void DUVirodAzuzWindow::Event_Close() { DUVirodAzuzModule::SetWebCheckCaption(); }

// Closes the window without opening the upgrade page; a setting already changed by the check box
// stays.
bool DUVirodAzuzWindow::_FileClose_Action() {
  Close();
  return true;
}
