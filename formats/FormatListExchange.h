#pragma once

#include "platform/String.h"

// The manager's exchange with the scanner for its list of formats: the line
// that starts the scanner in the privileged shell, the argument line that asks
// for the list of the flagged categories, and what each output line means.
namespace FormatListExchange {

// sudo + the tools' prefix + "Delvescan": no "sudo -k" after it, the shell
// is stopped once the list is in.
String StartLine(const String& sudo, const String& cliRoot);
// "-x <flags> -e disk -a <Resources path>Delvelist// -z"; the path is the
// plain one, ending in "/", since the scanner reads it from its input.
String ArgumentLine(const String& flags, const String& resourcesPath);

enum class LineKind {
  Prompt,     // the scanner asks for its argument line
  ListStart,  // a new list begins: the old rows go
  ListEnd,    // the list is complete
  Format,     // one format name
  Other,
};

struct ListLine {
  LineKind kind = LineKind::Other;
  String name;  // for Format: field 4 exactly as printed
};

// Fields 3 and 4 decide, compared ignoring case; the prompt is recognised by
// its leading bytes.
ListLine Read(const String& line);

}  // namespace FormatListExchange
