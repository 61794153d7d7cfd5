// The device popup: refilled from the device list after every build.
#include <algorithm>

#include "core/LanguageStrings.h"
#include "devices/DriveFunctions.h"
#include "platform/Thread.h"
#include "ui/main/DevicePopupRows.h"
#include "ui/main/Window1.h"

void Window1::UpdateData() {
  Get<gCanvasButton>("buttons", 2)->Disable(false);
  Get<PopupMenu>("PopupMenu1", 2)->SetEnabled(true);
  Get<StaticText>("status")->SetText(gKestrelmoorLanguageStrings::kText_KestrelmoorCopyright());
  auto progress = Get<ProgressBar>("progress");
  progress->SetValue(0);
  progress->SetMaximum(100);
  Setup_Pops();
}

void Window1::Setup_Pops() {
  drive0.clear();
  drive1.clear();
  // Reading the records lets other threads run, so the rows are made first
  // and the popup keeps its old rows meanwhile; the popup and drive2 are then
  // replaced together, and the selection stays on the device the user picked.
  const std::vector<DevicePopupRow> rows = DevicePopupRows(gDriveFunctions::Drives());
  std::vector<String> names;
  names.reserve(rows.size());
  for (const DevicePopupRow& row : rows) names.push_back(row.name);

  auto popup = Get<PopupMenu>("PopupMenu1", 2);
  const int selected = RestoredPopupRow(drive2, popup->ListIndex(), names);
  popup->DeleteAllRows();
  for (const DevicePopupRow& row : rows) {
    if (row.separator)
      popup->AddSeparator();
    else
      popup->AddRow(row.text);
  }
  drive2 = std::move(names);
  popup->SetListIndex(selected);
  FitDevicePopup();
  Thread::Yield();
}

// Closed, the popup shows the chosen row whole, however long a device's name
// is: as wide as its longest row, never narrower than designed nor wider than
// its group box, and centred as designed.
void Window1::FitDevicePopup() {
  auto popup = Get<PopupMenu>("PopupMenu1", 2);
  auto group = Get<GroupBox>("GroupBox1", 2);
  const int designed = 270;
  const int room = group->Width() - 20;
  const int width = std::clamp(popup->WidthForRows(), designed, std::max(designed, room));
  popup->SetWidth(width);
  popup->SetLeft((group->Width() - width) / 2);  // the group box holds it
}
