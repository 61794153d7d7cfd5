// The manager's list of custom formats (renaming, deleting) and Save.
#include "core/DialogWindow.h"
#include "core/LanguageStrings.h"
#include "core/ThreadRun.h"
#include "formats/CustomFormatNames.h"
#include "formats/FormatRecord.h"
#include "formats/FormatSelection.h"
#include "ui/formats/SelectedRows.h"
#include "ui/formats/TallowmereFormatsWindow.h"
#include "salvage/CustomFormatFile.h"

namespace L = gKestrelmoorLanguageStrings;
using namespace TallowmereFunctions;

namespace {

std::vector<FormatSelection::Row> Rows(ListBox& list) {
  std::vector<FormatSelection::Row> rows;
  for (int row = 0; row < list.ListCount(); ++row) rows.push_back({list.Cell(row, 0), list.Selected(row)});
  return rows;
}

}  // namespace

bool TallowmereFormatsWindow::StoreCustomFormats() {
  if (!Salvage_CustomTypesFileMayBeReplaced()) {
    if (!gDialogFunctions::Global_Dialog(L::kText_CustomFormatsReplaceUnreadable(), L::kCaption_OK(),
                                         L::kCaption_Cancel()))
      return false;
    Salvage_AllowReplacingCustomTypesFile();
  }
  return Salvage_PutCustomTypesData();
}

bool TallowmereFormatsWindow::ListBox1_KeyDown(ListBox& list, const String& key) {
  // A name may hold neither: they would turn into path separators.
  if (key.equalsExactly(":") || key.equalsExactly("/")) return true;
  if (key == "a") SelectEveryRow(list);
  // The file is written only when something was deleted.
  if (key.equalsExactly(String::FromChar(8)) &&
      RemoveSelectedRows(list, Salvage_CustomTypesData, Salvage_CustomTypesName))
    StoreCustomFormats();
  return false;
}

void TallowmereFormatsWindow::ListBox1_CellLostFocus(ListBox& list, int row, int column) {
  const String stored =
      static_cast<size_t>(row) < Salvage_CustomTypesName.size() ? Salvage_CustomTypesName[row] : String();
  String name = CustomFormatNames::NormaliseEditedName(list.Cell(row, column), stored);
  // The name names the folder its found files are salvaged into.
  if (!FormatRecord::NameFits(name)) {
    gDialogFunctions::Global_Dialog(L::kText_CustomFormatNameTooLong());
    name = stored;
  }
  list.SetCell(row, column, name);
  SaveData();
}

void TallowmereFormatsWindow::SaveData() {
  Ref<ListBox> list = ListBox1();
  bool changed = customFormatsAdded_;
  for (int row = 0; row < list->ListCount() && static_cast<size_t>(row) < Salvage_CustomTypesName.size(); ++row) {
    const String name = list->Cell(row, 0);
    if (name.equalsExactly(Salvage_CustomTypesName[row])) continue;
    Salvage_CustomTypesName[row] = name;
    changed = true;
  }
  customFormatsAdded_ = false;
  if (changed) StoreCustomFormats();
  GetFiles();
}

void TallowmereFormatsWindow::PushButton1_Action(PushButton&) {
  if (listComplete_) gKestrelmoorGlobals1::Thread_Run(&Thread1);
}

void TallowmereFormatsWindow::Thread1_Run() {
  salvageformats = FormatSelection::ChosenFormats(Rows(*ListBox1()), Rows(*ListBox2()));
  // Written only when the lists differ from the file, never over one that
  // could not be read.
  Salvage_PutCustomTypesData();
  Close();
}
