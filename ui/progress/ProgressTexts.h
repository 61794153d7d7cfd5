#pragma once

#include <QDateTime>
#include <array>
#include <cstdint>
#include <functional>

#include "platform/String.h"
#include "ui/progress/WeightedAverage.h"

// The clocks of one progress display: a steady one for the rate, and the
// wall clock for the times it shows and for the moving shade.
struct ProgressClocks {
  MonotonicSeconds seconds = SteadySeconds;
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};

// The figures and value texts of one task's progress, worked out at each
// update without touching a widget, so a task may report as often as it
// likes and the display copies the texts at its own pace.
//
// Rows: 0 done, 1 total, 2 remaining, 3 speed (and per minute), 4 time
// remaining (and the finish time), 5 and 6 the caller's texts, 7 the status
// line. Rows 1 to 4 stay empty while there is no total.
class ProgressTexts {
 public:
  static constexpr int kRows = 8;

  // In data mode the figures are byte counts, otherwise items.
  ProgressTexts(bool data, uint64_t total, ProgressClocks clocks = {});

  // done is clamped to the total. An empty text7 shows the time of this
  // update.
  void Update(uint64_t done, const String& text5, const String& text6, const String& text7);

  // One figure in this display's mode: a byte count, or items as a whole
  // number ("1234") or with up to three decimals ("1,234.5").
  String Format(double value) const;

  const std::array<String, kRows>& Rows() const { return pDataStrings; }
  // Done as a percentage of the total (0 without a total).
  double Percent() const;
  uint64_t Done() const { return pTotalDone; }
  const ProgressClocks& Clocks() const { return pClocks; }

 private:
  String SpeedText(double rate) const;

  ProgressClocks pClocks;
  WeightedAverage pAverager;
  uint64_t pTotalSize;
  bool pData;
  uint64_t pTotalDone = 0;
  std::array<String, kRows> pDataStrings;
};
