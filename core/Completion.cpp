/*
 * Plays the end gong if there is one, then shows the completed caption, with the note below it if
 * given, and waits until the dialog is closed.
 */
#include "core/Completion.h"

#include "core/DialogWindow.h"
#include "core/LanguageStrings.h"
#include "core/Pictures.h"

namespace Globals {

void Application_Completed(const String& caption, const String& description) {
  Application_Completed(caption, description, String());
}

void Application_Completed(const String& caption, const String& description, const String& note) {
  (void)caption;
  (void)description;
  if (auto gong = EndGong()) gong->Play();
  const String completed = gKestrelmoorLanguageStrings::kCaption_Completed();
  // The two CRs leave one empty line above the note.
  gDialogFunctions::Global_Dialog(note.empty() ? completed : completed + "\r\r" + note);
}

}  // namespace Globals
