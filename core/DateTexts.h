#pragma once

#include <QDateTime>
#include <QString>

#include "platform/String.h"

// A moment as the user reads dates and clock times, in the user's locale
// (QLocale's default): the long date ("Monday, January 5, 2009") and the long
// time without its time-zone part ("3:45:10 PM", "15:45:10").
String LongDateText(const QDateTime& when);
String LongTimeText(const QDateTime& when);
// A time format with its time-zone part ("t", outside quotes) left out.
QString TimeFormatWithoutZone(const QString& format);
