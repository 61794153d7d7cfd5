// The picture buttons, their labels and the welcome line.
#include "core/HelpAndLaunch.h"
#include "core/LanguageStrings.h"
#include "core/Pictures.h"
#include "core/SubAppGlobals.h"
#include "devices/DriveFunctions.h"
#include "ui/main/ScanWindowOpener.h"
#include "ui/main/Window1.h"

namespace L = gKestrelmoorLanguageStrings;

namespace {

struct ButtonRow {
  PicturePtr (*picture)();
  PicturePtr (*mask)();
  String (*title)();
  String (*text)();
  bool titleLabel;  // caption(index) shows the title
  bool enabled;
};

// By index; 0 and 1 belong to buttons this window does not have.
const ButtonRow kButtonRows[] = {
    {iconundelete, iconundeletemask, L::kCaption_Undelete, L::kText_ButtonUndelete, false, false},
    {buttonicon, buttoniconmask, L::kCaption_Salvage, L::kText_ButtonSalvage, false, false},
    {iconbase_find, iconbase_find_mask, L::kCaption_Explore, L::kText_ButtonExpertSalvage, false, false},
    {buttonhelp, buttonhelpmask, L::kCaption_ShowHelp, L::kText_ButtonShowHelp, true, true},
    {iconkvl, iconkvlmask, L::kCaption_Kestrelmoor, L::kText_ButtonShowWebPage, true, true},
};

}  // namespace

void Window1::InitialiseButton(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(std::size(kButtonRows))) return;
  auto button = Get<gCanvasButton>("buttons", index);
  if (!button) return;
  const ButtonRow& row = kButtonRows[index];
  StaticText* titleLabel = row.titleLabel ? Get<StaticText>("caption", index).get() : nullptr;
  button->Setup(row.picture(), row.mask(), nullptr, nullptr, row.title(), row.text(), titleLabel, nullptr, row.enabled,
                Get<gCanvasSubButton>("subbutton", index).get());
}

void Window1::buttons_Open(Canvas& button) { InitialiseButton(button.Index()); }

void Window1::buttons_RefreshWindow(gCanvasButton& button) {
  (void)button;
  Refresh();
}

void Window1::buttons_Action(gCanvasButton& button) {
  switch (button.Index()) {
    case 2:
      ExploreSelectedDevice();
      break;
    case 3:
      gKestrelmoorGlobals1::FS_ShowHelp("index.html");
      break;
    case 4:
      gKestrelmoorGlobals1::FS_ShowMakerWebsite();
      break;
    default:
      break;
  }
}

// Only a row that names a listed device opens a scan window: a separator,
// no selection, or a device that has gone since the popup was filled opens
// nothing.
void Window1::ExploreSelectedDevice() {
  const int row = Get<PopupMenu>("PopupMenu1", 2)->ListIndex();
  if (row < 0 || row >= static_cast<int>(drive2.size())) return;
  const String name = drive2[row];
  if (name.empty() || !gDriveFunctions::Drives().GetItem(name)) return;
  OpenScanWindow(name);
}

bool Window1::caption_MouseDown(StaticText& label, int x, int y) {
  (void)x, (void)y;
  // The maker's name opens the web page on the press itself.
  if (label.Index() == 4) gKestrelmoorGlobals1::FS_ShowMakerWebsite();
  return false;
}

void Window1::StaticText1_Open(StaticText& label) {
  label.SetText(
      L::kCaption_WelcomeToApplicationName().replaceAll("#kApplication_Name", SubAppGlobals::kApplication_Name()));
}
