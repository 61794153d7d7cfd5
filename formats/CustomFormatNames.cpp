/*
 * Derives the names and extensions of custom formats from definitions, user edits and learnt
 * files. LearnedName ties the naming steps together: it builds a base name, makes it unique, and
 * falls back to "Unknown" if the result does not fit.
 */
#include "formats/CustomFormatNames.h"

#include <algorithm>

#include "core/LanguageStrings.h"
#include "core/StringRoutines.h"
#include "formats/FormatRecord.h"

namespace CustomFormatNames {

String ExtensionOf(const String& definition) {
  const String cr = String::FromChar(13);
  const int64_t lines = definition.countFields(cr);
  for (int64_t i = 1; i <= lines; ++i) {
    const String line = definition.nthField(cr, i);
    // Positions count from 1, so mid(5) starts just after "ext:".
    if (line.startsWith("ext:")) return line.mid(5);
  }
  return String();
}

String NormaliseEditedName(const String& edited, const String& stored) {
  String name = gKestrelmoorGlobals1::Str_Asciify(edited);
  while (name.findExact("..") > 0) name = name.replaceAllExact("..", ".");
  // Runs of dots are already one dot here, so a name made up wholly of non-ASCII bytes also ends
  // as "Unknown".
  if (name.equalsExactly(".")) return gKestrelmoorLanguageStrings::kCaption_Unknown();
  if (name.empty()) return stored;
  return name;
}

String LearnedBaseName(const String& applicationName, const String& extension) {
  if (applicationName.empty()) return gKestrelmoorLanguageStrings::kCaption_Unknown();
  return applicationName + " " + extension;
}

String UniqueName(const String& base, const std::vector<String>& taken) {
  auto isTaken = [&](const String& name) { return std::find(taken.begin(), taken.end(), name) != taken.end(); };
  if (!isTaken(base)) return base;
  // Ends because taken is finite.
  for (int64_t n = 1;; ++n) {
    const String candidate = base + " " + String::FromInt(n);
    if (!isTaken(candidate)) return candidate;
  }
}

String LearnedName(const String& applicationName, const String& extension, const std::vector<String>& taken) {
  const String name = UniqueName(LearnedBaseName(applicationName, extension), taken);
  // The fit is tested after numbering, since " 1" adds length too. The fallback is numbered afresh
  // against the same list.
  return FormatRecord::NameFits(name) ? name : UniqueName(LearnedBaseName(String(), extension), taken);
}

}  // namespace CustomFormatNames
