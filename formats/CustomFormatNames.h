#pragma once

#include <vector>

#include "platform/String.h"

// The names and extensions the custom-format list shows.
namespace CustomFormatNames {

// The extension a definition gives: the text after "ext:" on its first line
// that begins with "ext:"; "" when none does.
String ExtensionOf(const String& definition);

// A name as the user left it in the list: every byte outside printable ASCII
// becomes ".", runs of dots one dot, a lone dot "Unknown", and an emptied
// name the one the format had before.
String NormaliseEditedName(const String& edited, const String& stored);

// The name of a format learnt from files that the given application opens:
// the application's name, a blank and the files' extension (the blank stays
// when there is none); "Unknown" without an application.
String LearnedBaseName(const String& applicationName, const String& extension);

// The base itself when no name in taken equals it (ignoring case), else the
// first of base + " 1", " 2", ... that none equals.
String UniqueName(const String& base, const std::vector<String>& taken);

// The unique name of a format learnt from files of that extension that the
// application opens; an application whose name would make it too long to
// name a folder (FormatRecord::NameFits) counts as none.
String LearnedName(const String& applicationName, const String& extension, const std::vector<String>& taken);

}  // namespace CustomFormatNames
