#pragma once

#include <functional>

#include <QDateTime>

#include "platform/String.h"

// The diagnostic trace. Each message becomes one entry: the long date, a
// blank, the long time, " - " and the message, given to the screen target
// (gLogToScreen; the Logs window, see LogWindow::TakeScreenEntries) and/or
// appended to the log file the user chose (logfilestream; one line, the file
// opened and closed for every entry so each entry is on disk when the call
// returns). With both
// targets off the call does nothing. It never fails towards the caller.
//
// Callers never pass the administrator password or anything holding it; as
// a safeguard the password known for the run is masked wherever it shows up
// in a message.
namespace LogModule {

void Application_Log(const String& message);
// Whether an entry would go anywhere: callers that log every line of a tool
// skip building the message when it would not.
bool Enabled();

// Where screen entries go. The log itself shows nothing: the Logs window
// takes the entries once the application object exists. Without a target
// screen entries are dropped; an empty function removes the target.
using ScreenTarget = std::function<void(const String& entry)>;
void SetScreenTarget(ScreenTarget target);

// The message with every occurrence of the known password masked.
String WithoutPassword(const String& message);

// The entry's time stamp for that moment, in the user's long date and long
// time forms.
String TimeStamp(const QDateTime& when);

}  // namespace LogModule
