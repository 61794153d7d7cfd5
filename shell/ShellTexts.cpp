/*
 * Builds the messages that say why a task could not run: each text is looked up by name, with its
 * English wording passed along, and only then are its placeholders filled.
 */
#include "shell/ShellTexts.h"

#include "core/SubAppGlobals.h"
#include "core/TextLookup.h"

namespace ShellTexts {

namespace {

String Text(const char* name, const char* english) {
  return TextLookup::Localized("ShellTexts", name, String(english));
}

// Translations must keep both placeholders spelled exactly so, or they stay in the message. With
// "The scan", "#task needs" becomes "The scan needs"; an empty task takes a word that is itself
// looked up.
String Filled(const String& text, const String& task) {
  return text.replaceAllExact("#task", task.empty() ? Text("kCaption_ThisTask", "This") : task)
      .replaceAllExact("#kApplication_Name", SubAppGlobals::kApplication_Name());
}

}  // namespace

String PasswordDialogCancelled(const String& task) {
  return Filled(Text("kText_PasswordDialogCancelled",
                     "#task needs the administrator password; the password dialog was cancelled, and it is not "
                     "shown again while #kApplication_Name runs. Quit #kApplication_Name and start it again to "
                     "enter the password."),
                task);
}

String AccountNotAnAdministrator(const String& task) {
  // The English wording has no #kApplication_Name, so only #task is replaced.
  return Filled(Text("kText_AccountNotAnAdministrator",
                     "#task needs administrator rights, and the account you are logged in with has none. Please use "
                     "a different account or contact your administrator."),
                task);
}

}  // namespace ShellTexts
