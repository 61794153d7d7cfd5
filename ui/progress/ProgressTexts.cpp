/*
 * Turns a task's running total into display texts. Update feeds the averager first, then derives
 * the remaining amount, speed and finish time from its rate; Format gives the figures one style
 * throughout.
 */
#include "ui/progress/ProgressTexts.h"

#include <cmath>

#include "core/LanguageStrings.h"
#include "core/StringRoutines.h"
#include "ui/progress/TimeTexts.h"

using namespace gKestrelmoorGlobals1;

ProgressTexts::ProgressTexts(bool data, uint64_t total, ProgressClocks clocks)
    : pClocks(std::move(clocks)), pAverager(pClocks.seconds), pTotalSize(total), pData(data) {}

String ProgressTexts::Format(double value) const {
  if (pData) return Str_FormatByteCount(value);
  if (value == std::floor(value)) return Str_Format(value);
  return Str_Format(value, ",#.###");
}

String ProgressTexts::SpeedText(double rate) const {
  // The rate is per second, so 2.5 items become 150 per minute.
  const String perMinute = gKestrelmoorLanguageStrings::KCaption_PerMinute().replaceAll("ZZ", Format(rate * 60));
  return Str_Hyphenate(Format(rate), "(" + perMinute + ")");
}

void ProgressTexts::Update(uint64_t done, const String& text5, const String& text6, const String& text7) {
  // Must precede the subtraction below: the values are unsigned, and a count past the total would
  // wrap to a huge remainder.
  if (done > pTotalSize) done = pTotalSize;
  pTotalDone = done;
  pAverager.AddValue(done);
  const QDateTime now = pClocks.now();
  pDataStrings[0] = Format(static_cast<double>(done));
  // A total of 2^63 or more reads as negative, and so as no total.
  if (static_cast<int64_t>(pTotalSize) > 0) {
    const uint64_t left = pTotalSize - done;
    // Read after AddValue, so it includes this reading. With 600 left at 150 a second, the
    // estimate is 4 seconds.
    const double rate = pAverager.mGetValue();
    pDataStrings[1] = Format(static_cast<double>(pTotalSize));
    pDataStrings[2] = Format(static_cast<double>(left));
    pDataStrings[3] = SpeedText(rate);
    // Before any progress is measured there is no estimate, not an endless one.
    pDataStrings[4] = TimeRemainingText(rate > 0 ? static_cast<double>(left) / rate : NAN, now);
  }
  pDataStrings[5] = text5;
  pDataStrings[6] = text6;
  pDataStrings[7] = text7.empty() ? LongTimeText(now) : text7;
}

double ProgressTexts::Percent() const {
  // Keeps the division below from yielding NaN.
  if (pTotalSize == 0) return 0;
  return static_cast<double>(pTotalDone) * 100 / static_cast<double>(pTotalSize);
}
