// The dated salvage folder's name: "Salvage", a blank and the user's long
// date, taken from the user's locale, with every "/" and ":" made "_".
#include <gtest/gtest.h>

#include <QLocale>

#include "salvage/SalvageOutput.h"

namespace {

TEST(SalvageFolderName, IsTheLongDateOfTheUsersLocale) {
  const QDateTime when(QDate(2009, 1, 5), QTime(10, 30, 15));
  const struct {
    QLocale locale;
    const char* name;
  } cases[] = {
      {QLocale(QLocale::English, QLocale::UnitedStates), "Salvage Monday, January 5, 2009"},
      {QLocale(QLocale::German, QLocale::Germany), "Salvage Montag, 5. Januar 2009"},
      {QLocale(QLocale::French, QLocale::France), "Salvage lundi 5 janvier 2009"},
  };
  for (const auto& c : cases) {
    QLocale::setDefault(c.locale);
    EXPECT_EQ(SalvageOutput::FolderName(when).toStdString(), c.name) << c.locale.name().toStdString();
  }
  QLocale::setDefault(QLocale::c());
}

}  // namespace
