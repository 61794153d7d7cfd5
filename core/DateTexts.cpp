/*
 * Turns a moment into text in QLocale's default locale; the time goes through the locale's own
 * long pattern with the zone letters cut out first.
 */
#include "core/DateTexts.h"

#include <QLocale>

String LongDateText(const QDateTime& when) {
  return String::FromQString(QLocale().toString(when.date(), QLocale::LongFormat));
}

String LongTimeText(const QDateTime& when) {
  const QLocale locale;
  return String::FromQString(locale.toString(when, TimeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat))));
}

QString TimeFormatWithoutZone(const QString& format) {
  QString out;
  bool quoted = false;
  for (const QChar c : format) {
    // The quote marks stay in the pattern, so a quoted t survives as literal text.
    if (c == QLatin1Char('\'')) quoted = !quoted;
    if (!quoted && c == QLatin1Char('t')) continue;
    out += c;
  }
  while (out.contains(QLatin1String("  "))) out.replace(QLatin1String("  "), QLatin1String(" "));
  // "h:mm:ss AP t" would otherwise end in a blank.
  return out.trimmed();
}
