#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include "ui/progress/ProgressTexts.h"

// Clocks a test sets by hand: a steady second count for the rate and a wall
// clock standing at 10:00:00 on a fixed day.
struct FakeClocks {
  double seconds = 0;
  QDateTime now{QDate(2024, 3, 1), QTime(10, 0, 0)};
  ProgressClocks Get() {
    return {[this] { return seconds; }, [this] { return now; }};
  }
};

// Figures and times read as in American English; back to the neutral
// locale afterwards.
struct EnglishLocale {
  EnglishLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
  ~EnglishLocale() { QLocale::setDefault(QLocale::c()); }
};
