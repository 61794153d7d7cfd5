#include "core/Completion.h"

#include "core/DialogWindow.h"
#include "core/LanguageStrings.h"
#include "core/Pictures.h"

namespace Globals {

void Application_Completed(const String& caption, const String& description) {
  (void)caption;
  (void)description;
  if (auto gong = EndGong()) gong->Play();
  gDialogFunctions::Global_Dialog(gKestrelmoorLanguageStrings::kCaption_Completed());
}

}  // namespace Globals
