#pragma once

#include "platform/String.h"

// The store of translated texts. A text is stored under "<Module>.<Name>"
// ("gKestrelmoorLanguageStrings.kCaption_Cancel"). Translations come from the
// QTranslator objects installed in the application, asked with the module as
// context and the name as source text; with none installed, or none that knows
// the key, the English default is returned unchanged.
namespace TextLookup {

String Localized(const char* module, const char* name, const String& englishDefault);

}  // namespace TextLookup
