#pragma once

#include "platform/String.h"

// What the privileged shell tells its owner's user, looked up for the user's
// language under "ShellTexts.<name>" like every other text.
namespace ShellTexts {

// A task could not run because no administrator password is known and none
// is asked for: the password dialog was cancelled (it does not come back
// while the application runs, so a restart is the way to it), or the account
// may not use sudo. task names the work ("The scan"); "" reads as "This".
String PasswordDialogCancelled(const String& task);
String AccountNotAnAdministrator(const String& task);

}  // namespace ShellTexts
