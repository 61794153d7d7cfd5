// The preview window with a picture larger than itself: fitted, 1:1 on
// request, and a title that says what the file is.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

#include "PreviewFixtures.h"
#include "tests/support/QtApplication.h"
#include "tests/support/TempFolder.h"
#include "tools/peekwell/PreviewTitle.h"
#include "tools/peekwell/PreviewWindow.h"

namespace {

namespace fx = previewfixtures;

void press(QWidget& window, Qt::Key key, const QString& text) {
  QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(&window, &event);
}

TEST(PeekwellWindow, ALargePictureIsFittedAndShownOneToOneOnRequest) {
  testsupport::EnsureTestApplication();
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  testsupport::TempFolder folder("lq peekwell fit");
  // Named as the application names a preview file: nothing a person reads.
  const std::string path = folder / "789012347891-29674-1-2.jpg";
  fx::Write(path, fx::Encoded(fx::Picture(1920, 1390), "JPG"));
  const QString file = QString::fromStdString(path);

  PreviewWindow window;
  window.resize(820, 640);
  window.Show(LoadPreview(file), file);
  const QString title = window.windowTitle();
  EXPECT_TRUE(title.startsWith(QStringLiteral("JPEG image, 1920\u00D71390, "))) << title.toStdString();
  EXPECT_TRUE(title.endsWith(QStringLiteral(" kB"))) << title.toStdString();
  EXPECT_FALSE(title.contains(QStringLiteral("789012347891"))) << "not the temporary name";

  const QSize fitted = window.ShownPictureSize();
  EXPECT_LE(fitted.width(), window.width());
  EXPECT_LE(fitted.height(), window.height());
  EXPECT_NEAR(double(fitted.width()) / fitted.height(), 1920.0 / 1390.0, 0.01) << "the shape is kept";

  press(window, Qt::Key_1, QStringLiteral("1"));
  EXPECT_EQ(window.ShownPictureSize(), QSize(1920, 1390));
  press(window, Qt::Key_0, QStringLiteral("0"));
  EXPECT_EQ(window.ShownPictureSize(), fitted);

  // Larger window, larger picture; never beyond 1:1.
  window.resize(2600, 2000);
  QCoreApplication::processEvents();
  EXPECT_EQ(window.ShownPictureSize(), QSize(1920, 1390));

  // A text keeps its kind and size in the title, and no picture control.
  const std::string text = folder / "note.txt";
  fx::Write(text, fx::Utf8Text());
  window.Show(LoadPreview(QString::fromStdString(text)), QString::fromStdString(text));
  EXPECT_TRUE(window.windowTitle().endsWith(QStringLiteral(" bytes"))) << window.windowTitle().toStdString();
  EXPECT_TRUE(window.ShownPictureSize().isEmpty());
  QLocale::setDefault(QLocale::c());
}

// It opens in the middle of the screen, within it, not in a corner; once the
// user has moved it, it stays where it was put.
TEST(PeekwellWindow, OpensCentredOnTheScreenAndThenStaysWherePut) {
  testsupport::EnsureTestApplication();
  testsupport::TempFolder folder("lq peekwell place");
  const std::string text = folder / "note.txt";
  fx::Write(text, fx::Utf8Text());
  const QString file = QString::fromStdString(text);

  PreviewWindow window;
  window.Show(LoadPreview(file), file);
  ASSERT_NE(window.screen(), nullptr);
  const QRect area = window.screen()->availableGeometry();
  const QRect placed = window.geometry();
  EXPECT_TRUE(area.contains(placed)) << "on the screen whole";
  EXPECT_LE((placed.center() - area.center()).manhattanLength(), 4) << "in its middle";

  const QPoint moved = area.topLeft() + QPoint(10, 10);
  window.move(moved);
  window.hide();
  window.Show(LoadPreview(file), file);
  EXPECT_EQ(window.pos(), moved);
}

}  // namespace
