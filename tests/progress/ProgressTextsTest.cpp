/*
 * Checks the text rows, percentage and clamped count that a progress display derives from its
 * total, the amount done and two clocks, and the duration and time helpers behind them. Most cases
 * go through UpdatedAtTwo, which creates a display at second 0 and updates it once at second 2, so
 * a rate is simply the amount done divided by two. The steady seconds feed the rate while the wall
 * clock gives finish and update times; the two move independently. Expected strings depend on the
 * default locale, which is set to American English wherever it matters.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>
#include <cmath>
#include <limits>
#include <string>

#include "FakeClocks.h"
#include "ui/progress/ProgressTexts.h"
#include "ui/progress/TimeTexts.h"

namespace {

class ProgressTextsTest : public ::testing::Test {
 protected:
  // A display created at second 0 that receives one update at second 2.
  ProgressTexts UpdatedAtTwo(bool data, uint64_t total, uint64_t done, const String& text7 = "") {
    // Reset first, because several tests call this helper more than once and the rate is measured
    // from the second at which the display is created.
    clocks.seconds = 0;
    ProgressTexts texts(data, total, clocks.Get());
    clocks.seconds = 2;
    texts.Update(done, "five", "six", text7);
    return texts;
  }
  std::string Row(const ProgressTexts& texts, int row) { return texts.Rows()[row].toStdString(); }

  EnglishLocale english;
  // The functions from Get point back to this object, so a display returned by UpdatedAtTwo still
  // reads later changes made here and must not outlive the fixture.
  FakeClocks clocks;
};

}  // namespace

TEST_F(ProgressTextsTest, FiguresInItemAndDataMode) {
  struct Case {
    bool data;
    double value;
    std::string text;
  };
  // Whole item counts stay ungrouped, while fractions get grouping and at most three decimals.
  // Data sizes step by 1024, so 1572864 / 1048576 gives 1.5 MB, and plain bytes are rounded to a
  // whole number.
  const Case cases[] = {
      {false, 1234, "1234"},     {false, 2.5, "2.5"},  {false, 1234.5, "1,234.5"},
      {false, 1.23456, "1.235"}, {false, 0, "0"},      {true, 512, "512 Bytes"},
      {true, 1572864, "1.5 MB"}, {true, 0, "0 Bytes"}, {true, 2.5, "3 Bytes"},
  };
  for (const Case& c : cases) {
    const ProgressTexts texts(c.data, 100);
    EXPECT_EQ(texts.Format(c.value).toStdString(), c.text) << c.value << (c.data ? " bytes" : " items");
  }
}

TEST_F(ProgressTextsTest, RowsOfOneUpdate) {
  struct Case {
    std::string name;
    bool data;
    uint64_t total;
    uint64_t done;
    std::string completed, total_, remaining, speed, timeLeft;
  };
  // First case: 5 items in 2 seconds are 2.5 per second, and the 95 left take 38 seconds from
  // 10:00:00. In the bytes case the remainder is 9000 times the rate of 1572864, hence 02:30:00. A
  // rate of zero gives dashes instead of a division. Done past the total is cut before the rate is
  // taken: 100 / 2 is 50, not 75.
  const Case cases[] = {
      {"items, fractional rate", false, 100, 5, "5", "100", "95", "2.5 - (150 per minute)", "00:00:38 (10:00:38 AM)"},
      {"items, whole rate", false, 10'000, 200, "200", "10000", "9800", "100 - (6000 per minute)",
       "00:01:38 (10:01:38 AM)"},
      {"bytes", true, 3'145'728 + 9000ull * 1'572'864, 3'145'728, "3.0 MB", "13.19 GB", "13.18 GB",
       "1.5 MB - (90.0 MB per minute)", "02:30:00 (12:30:00 PM)"},
      {"no progress yet", false, 100, 0, "0", "100", "100", "0 - (0 per minute)", "--:--:--"},
      {"done past the total", false, 100, 150, "100", "100", "0", "50 - (3000 per minute)", "00:00:00 (10:00:00 AM)"},
  };
  for (const Case& c : cases) {
    const ProgressTexts texts = UpdatedAtTwo(c.data, c.total, c.done);
    EXPECT_EQ(Row(texts, 0), c.completed) << c.name;
    EXPECT_EQ(Row(texts, 1), c.total_) << c.name;
    EXPECT_EQ(Row(texts, 2), c.remaining) << c.name;
    EXPECT_EQ(Row(texts, 3), c.speed) << c.name;
    EXPECT_EQ(Row(texts, 4), c.timeLeft) << c.name;
    EXPECT_EQ(Row(texts, 5), "five") << c.name;
    EXPECT_EQ(Row(texts, 6), "six") << c.name;
  }
}

// A translation that writes the rate's placeholder in other letter cases
// still gets the figure.
class PerMinuteTranslator : public QTranslator {
 public:
  QString translate(const char*, const char* name, const char* = nullptr, int = -1) const override {
    // The null string for other names means that no translation was found, so those texts keep
    // their usual wording.
    return QString(name) == "KCaption_PerMinute" ? QString("zz pro Minute (Zz)") : QString();
  }
  // The base class reports empty when no translation file is loaded, and installTranslator then
  // returns false.
  bool isEmpty() const override { return false; }
};

TEST_F(ProgressTextsTest, RatePlaceholderIsReplacedWhateverItsCase) {
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  PerMinuteTranslator translator;
  ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
  const ProgressTexts texts = UpdatedAtTwo(false, 100, 5);
  // Removed before the row is read, which also shows that the update itself built the translated
  // text.
  QCoreApplication::removeTranslator(&translator);
  EXPECT_EQ(Row(texts, 3), "2.5 - (150 pro Minute (150))");
}

TEST_F(ProgressTextsTest, WithoutATotalOnlyDoneAndTheCallersRowsAreFilled) {
  const uint64_t top = 1ull << 63;  // reads as negative, so as no total
  for (const uint64_t total : {uint64_t{0}, top, UINT64_MAX}) {
    const ProgressTexts texts = UpdatedAtTwo(false, total, total / 2);
    for (int row = 1; row <= 4; ++row) EXPECT_EQ(Row(texts, row), "") << total << " row " << row;
    EXPECT_EQ(Row(texts, 5), "five");
    EXPECT_EQ(Row(texts, 7), "10:00:00 AM");
  }
  // With a total of 0 the 7 done are clamped to 0, and the percentage is 0 rather than the result
  // of a division by zero.
  EXPECT_EQ(UpdatedAtTwo(false, 0, 7).Percent(), 0);
  EXPECT_EQ(UpdatedAtTwo(false, 0, 7).Done(), 0u);
  // The percentage still comes from the unsigned figures.
  EXPECT_DOUBLE_EQ(UpdatedAtTwo(false, top, top / 2).Percent(), 50);
}

TEST_F(ProgressTextsTest, DonePastTheTotalIsClamped) {
  const ProgressTexts texts = UpdatedAtTwo(true, 1000, 5000);
  EXPECT_EQ(texts.Done(), 1000u);
  EXPECT_DOUBLE_EQ(texts.Percent(), 100);
  EXPECT_EQ(Row(texts, 2), "0 Bytes");
}

TEST_F(ProgressTextsTest, StatusLineShowsTheCallersTextOrTheTimeOfTheUpdate) {
  EXPECT_EQ(Row(UpdatedAtTwo(false, 10, 1, "Reading sector 7"), 7), "Reading sector 7");
  ProgressTexts texts = UpdatedAtTwo(false, 10, 1);
  EXPECT_EQ(Row(texts, 7), "10:00:00 AM");
  // The clock is read at the update, not later.
  clocks.now = clocks.now.addSecs(75);
  EXPECT_EQ(Row(texts, 7), "10:00:00 AM");
  texts.Update(2, "", "", "");
  EXPECT_EQ(Row(texts, 7), "10:01:15 AM");
}

TEST_F(ProgressTextsTest, EveryUpdateFeedsTheRate) {
  clocks.seconds = 0;
  ProgressTexts texts(false, 1'000'000, clocks.Get());
  // Each update adds 10 items in one second, so the average is 10 whichever span it covers, and 10
  // * 60 gives the 600 per minute.
  for (int t = 1; t <= 4; ++t) {
    clocks.seconds = t;
    texts.Update(t * 10, "", "", "");
  }
  EXPECT_EQ(Row(texts, 3), "10 - (600 per minute)");
}

TEST(TimeTexts, DurationHoursMinutesSeconds) {
  struct Case {
    double seconds;
    std::string text;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Fractions of a second are dropped, so 59.9 reads as 59. Hours run on past 24 instead of
  // turning into days: 540000 / 3600 is 150. Negative, non-finite and unrepresentably large values
  // give dashes.
  const Case cases[] = {
      {0, "00:00:00"},        {59.9, "00:00:59"},          {9000, "02:30:00"}, {100'000, "27:46:40"},
      {540'000, "150:00:00"}, {400 * 86400, "9600:00:00"}, {NAN, "--:--:--"},  {inf, "--:--:--"},
      {-1, "--:--:--"},       {1e300, "--:--:--"},
  };
  for (const Case& c : cases) EXPECT_EQ(DurationText(c.seconds).toStdString(), c.text) << c.seconds;
}

TEST(TimeTexts, TimeRemainingEndsWithTheFinishTime) {
  EnglishLocale english;
  const QDateTime now(QDate(2024, 3, 1), QTime(23, 0, 0));
  // 400 days are 9600 hours, plus one. The finish shows only the time of day, so 23:00 plus that
  // extra hour reads as midnight with no hint of the days between.
  EXPECT_EQ(TimeRemainingText(400 * 86400 + 3600, now).toStdString(), "9601:00:00 (12:00:00 AM)");
  EXPECT_EQ(TimeRemainingText(NAN, now).toStdString(), "--:--:--");
  EXPECT_EQ(TimeRemainingText(1e300, now).toStdString(), "--:--:--");
}

TEST(TimeTexts, LongTimeFormatWithoutTheZone) {
  struct Case {
    const char* format;
    const char* stripped;
  };
  // The zone letters go together with the space beside them, at either end of the format. The t
  // inside the quoted 'at' is literal text and has to stay.
  const Case cases[] = {
      {"h:mm:ss AP t", "h:mm:ss AP"},          {"HH:mm:ss t", "HH:mm:ss"}, {"t HH:mm:ss", "HH:mm:ss"},
      {"HH 'at' mm:ss tttt", "HH 'at' mm:ss"}, {"HH:mm:ss", "HH:mm:ss"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TimeFormatWithoutZone(QString::fromLatin1(c.format)), QString::fromLatin1(c.stripped)) << c.format;

  const QDateTime when(QDate(2024, 3, 1), QTime(15, 4, 5));
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(LongTimeText(when).toStdString(), "15:04:05");
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(LongTimeText(when).toStdString(), "3:04:05 PM");
  // The default locale is shared by the whole process, so later tests would otherwise format in
  // American English.
  QLocale::setDefault(QLocale::c());
}
