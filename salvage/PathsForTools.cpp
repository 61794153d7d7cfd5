/*
 * Checks a path for control characters before it is put into a tool's line, and builds the message
 * that turns it down. Refusal does the check and picks the sentence for the path's role; Refused
 * uses its result both as the verdict and as the text for log and dialogue.
 */
#include "salvage/PathsForTools.h"

#include "core/DialogWindow.h"
#include "core/LogModule.h"
#include "core/TextLookup.h"
#include "platform/TerminalLine.h"

namespace PathsForTools {

namespace {

String Text(const char* name, const char* english) {
  return TextLookup::Localized("PathsForTools", name, String(english));
}

// Each sentence, translated ones included, has to keep the mark #character, since Refusal puts the
// character's name in its place.
String Sentence(Role role) {
  switch (role) {
    case Role::OutputFolder:
      return Text("kText_OutputFolderControlCharacter",
                  "The folder you chose cannot be used: its path holds a control character, #character, which cannot "
                  "be passed on to the extraction tool safely. Nothing was made. Please rename the folder or choose "
                  "another one.");
    case Role::TemporaryFolder:
      return Text("kText_TemporaryFolderControlCharacter",
                  "The file cannot be previewed: the path of the temporary folder holds a control character, "
                  "#character, which cannot be passed on to the scanner safely.");
    case Role::CustomFormatFile:
      return Text("kText_CustomFormatFileControlCharacter",
                  "The custom-format file cannot be handed to the scanner: its path holds a control character, "
                  "#character. Please move your configuration folder to a path without one.");
    case Role::ResourcesFolder:
      return Text("kText_ResourcesFolderControlCharacter",
                  "The tools cannot be started: the path of the Resources folder holds a control character, "
                  "#character. Please move the application to a folder whose path holds none.");
  }
  // Reached only by a role without a case above. Refused takes an empty text as consent, so a new
  // role needs its own sentence or its bad paths would pass.
  return String();
}

}  // namespace

String Refusal(const String& path, Role role) {
  const auto character = TerminalLine::ControlCharacterIn(path.bytes());
  if (!character) return String();
  return Sentence(role).replaceAllExact("#character", String(TerminalLine::NameOf(*character)));
}

bool Refused(const String& path, Role role) {
  const String refusal = Refusal(path, role);
  if (refusal.empty()) return false;
  // The refusal names the character but does not contain it, so the log line stays whole.
  LogModule::Application_Log("A path for the tools was refused: " + refusal);
  gDialogFunctions::Global_Dialog(refusal);
  return true;
}

}  // namespace PathsForTools
