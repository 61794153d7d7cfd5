#pragma once

#include "platform/String.h"

// Paths that go into the lines written to a tool's terminal: the output
// folder, the temporary folder, the custom-format file and the Resources
// folder. A path holding a control character would be refused at the write
// (TerminalLine.h) half-way through a task, so it is refused here first,
// before anything is made, with a message that names the character.
namespace PathsForTools {

enum class Role { OutputFolder, TemporaryFolder, CustomFormatFile, ResourcesFolder };

// The message that refuses the path, looked up for the user's language under
// "PathsForTools.<name>"; "" when the path may go into a tool's line.
String Refusal(const String& path, Role role);
// Tells the user the refusal, when there is one; true then. The log gets a
// note without the path, whose control character would break its line.
bool Refused(const String& path, Role role);

}  // namespace PathsForTools
