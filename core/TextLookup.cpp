#include "core/TextLookup.h"

#include <QCoreApplication>
#include <QString>

namespace TextLookup {

String Localized(const char* module, const char* name, const String& englishDefault) {
  // Without a translation QCoreApplication::translate hands back the source
  // text itself, which here is the constant's name, not its English text.
  const QString translated = QCoreApplication::translate(module, name);
  if (translated == QLatin1String(name)) return englishDefault;
  return String::FromQString(translated);
}

}  // namespace TextLookup
