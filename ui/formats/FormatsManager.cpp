/*
 * Opens the format manager in a newly built window on each call; Constructor has to run before the
 * window is shown, since it fills the lists and sends the first list request.
 */
#include "ui/formats/FormatsManager.h"

#include "core/DialogWindow.h"
#include "core/GlobalState.h"
#include "core/LanguageStrings.h"
#include "ui/formats/TallowmereFormatsWindow.h"

void ShowFormatsManager(Window* within) {
  if (gKestrelmoorGlobals1::gCDBuild) {
    gDialogFunctions::Global_Dialog(gKestrelmoorLanguageStrings::kCaption_NotAvailableOnCD());
    return;
  }
  auto manager = Window::New<TallowmereFormatsWindow>();
  manager->Constructor();
  if (within)
    manager->ShowModalWithin(within);
  else
    manager->ShowModal();
}
