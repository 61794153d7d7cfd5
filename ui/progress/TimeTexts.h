#pragma once

#include <QDateTime>
#include <QString>

#include "core/DateTexts.h"  // LongTimeText, the clock time shown
#include "platform/String.h"

// Hours, minutes and seconds of a time span, each at least two digits and
// the hours never wrapped ("02:30:00", "150:00:00"); a fraction of a second
// is dropped. "--:--:--" when there is no such figure: not a number,
// negative, or beyond any span worth showing.
String DurationText(double seconds);
// The same, followed by the clock time it ends at in brackets when there is a
// figure: "02:30:00 (3:45:10 PM)".
String TimeRemainingText(double seconds, const QDateTime& now);
