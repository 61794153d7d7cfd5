// The preview window on a real X server, one screenshot a kind of file.
#include <gtest/gtest.h>

#include <QScreen>

#include "PreviewFixtures.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/QtApplication.h"
#include "tests/support/ScreenGrab.h"
#include "tests/support/TempFolder.h"
#include "tools/peekwell/PreviewWindow.h"

namespace {

namespace fx = previewfixtures;
using Kind = PreviewContent::Kind;

// One window shows all four files in turn, so from the second file on it also checks that Show
// replaces the content left by the one before.
TEST(PeekwellScreens, APictureAPdfPageATextAndAHexView) {
  testsupport::EnsureTestApplication();
  if (!OnX11()) GTEST_SKIP() << "no X server (DISPLAY unset); run the tests under xvfb-run";
  testsupport::TempFolder folder("lq peekwell screens");
  struct Shot {
    const char* name;
    QByteArray bytes;
    Kind kind;
  } const shots[] = {
      {"photo.jpg", fx::Jpeg(), Kind::Picture},
      {"report.pdf", fx::Pdf(), Kind::PdfPage},
      {"harbour log.txt", fx::Utf8Text(), Kind::Text},
      {"unknown.bin", fx::UnknownBinary(), Kind::Hex},
  };
  PreviewWindow window;
  for (const Shot& shot : shots) {
    fx::Write(folder / shot.name, shot.bytes);
    window.Show(LoadPreview(QString::fromStdString(folder / shot.name)));
    // A failed ASSERT ends the whole test, so the remaining kinds get no screenshot, whereas a
    // wrong kind in the EXPECT below is reported and the loop goes on.
    ASSERT_TRUE(WaitFor([&] { return window.isVisible(); }));
    EXPECT_EQ(window.ShownKind(), shot.kind) << shot.name;
    // isVisible only says that Qt has shown the widget, not that its pixels have reached the
    // server, so events run a little longer before the grab.
    Spin(200);
    const QImage picture = GrabFromServer(window);
    ASSERT_FALSE(picture.isNull());
    // The file name comes from the kind, so a second entry of the same kind would overwrite the
    // first one's screenshot.
    const QString path =
        ArtifactsDir() + QStringLiteral("/peekwell-%1.png").arg(QString::fromLatin1(KindName(shot.kind)));
    EXPECT_TRUE(picture.save(path)) << path.toStdString();
  }
}

// A photograph larger than the window, fitted to it, as a user first sees it.
TEST(PeekwellScreens, ALargePictureFittedToTheWindow) {
  testsupport::EnsureTestApplication();
  if (!OnX11()) GTEST_SKIP() << "no X server (DISPLAY unset); run the tests under xvfb-run";
  testsupport::TempFolder folder("lq peekwell large");
  const std::string path = folder / "789012347891-29674-1-2.jpg";
  fx::Write(path, fx::Encoded(fx::Picture(1920, 1390), "JPG"));
  PreviewWindow window;
  // Unlike the test above, this passes the path as well as the loaded preview.
  window.Show(LoadPreview(QString::fromStdString(path)), QString::fromStdString(path));
  ASSERT_TRUE(WaitFor([&] { return window.isVisible(); }));
  Spin(200);
  const QImage picture = GrabFromServer(window);
  ASSERT_FALSE(picture.isNull());
  const QString shot = ArtifactsDir() + QStringLiteral("/peekwell-large-picture.png");
  EXPECT_TRUE(picture.save(shot)) << shot.toStdString();
  // Where it opened: the whole screen, with the window manager's frame.
  const QImage screen = window.screen()->grabWindow(0).toImage();
  // Saving a null image returns false, so this one check also catches a screen grab that failed.
  EXPECT_TRUE(screen.save(ArtifactsDir() + QStringLiteral("/peekwell-large-picture-screen.png")));
}

}  // namespace
