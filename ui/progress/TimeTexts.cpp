#include "ui/progress/TimeTexts.h"

#include <cmath>
#include <cstdint>

#include "core/StringRoutines.h"

namespace {
// About 30 million years: longer estimates say nothing, and the finish time
// of anything shorter is still a date the calendar can hold.
constexpr double kLongestSpan = 1e15;

bool Showable(double seconds) { return std::isfinite(seconds) && seconds >= 0 && seconds < kLongestSpan; }
}  // namespace

String DurationText(double seconds) {
  if (!Showable(seconds)) return "--:--:--";
  const auto whole = static_cast<uint64_t>(seconds);
  using gKestrelmoorGlobals1::Str_Num;
  return Str_Num(whole / 3600, "00") + ":" + Str_Num(whole % 3600 / 60, "00") + ":" + Str_Num(whole % 60, "00");
}

String TimeRemainingText(double seconds, const QDateTime& now) {
  if (!Showable(seconds)) return DurationText(seconds);
  return DurationText(seconds) + " (" + LongTimeText(now.addSecs(static_cast<qint64>(seconds))) + ")";
}
