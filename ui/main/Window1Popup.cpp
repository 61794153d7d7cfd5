// The device popup: refilled from the device list after every build.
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
  Thread::Yield();
}
