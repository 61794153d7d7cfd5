// The renamer's window on a real X server after renaming a folder of real files.
#include <gtest/gtest.h>

#include "RealFiles.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/QtApplication.h"
#include "tests/support/ScreenGrab.h"
#include "tests/support/TempFolder.h"
#include "tools/titlewright/RenameWindow.h"

namespace {

namespace rf = realfiles;

TEST(TitlewrightScreens, TheRenamedFilesListed) {
  testsupport::EnsureTestApplication();
  if (!OnX11()) GTEST_SKIP() << "no X server (DISPLAY unset); run the tests under xvfb-run";
  if (const std::string missing = rf::MissingProgram(); !missing.empty())
    GTEST_SKIP() << missing << " is not installed";
  testsupport::TempFolder root("lq titlewright screens");
  std::filesystem::create_directories(root / "jpg");
  std::filesystem::create_directories(root / "pdf");
  std::filesystem::create_directories(root / "flac");
  ASSERT_TRUE(rf::Jpeg(root / "jpg/f1.jpg", "2021:07:14 10:20:30", "Harbour Cam 3"));
  // Same date and camera as f1.jpg in the same folder, so both photos ask for one name. Both must
  // still be renamed: the 4 expected below is these two, the PDF and the FLAC, while notes.txt has
  // no title to take.
  ASSERT_TRUE(rf::Jpeg(root / "jpg/f2.jpg", "2021:07:14 10:20:30", "Harbour Cam 3"));
  ASSERT_TRUE(rf::Pdf(root / "pdf/f3.pdf", "Harbour Report 2026"));
  ASSERT_TRUE(rf::Flac(root / "flac/f4.flac", "Quay Singers", "Low Tide"));
  rf::WriteText(root / "notes.txt", "no metadata here\n");

  RenameWindow window(QString::fromStdString(root.path()));
  window.show();
  window.Start();
  // The count and the picture are taken only once Finished() is true; if the wait gives up, the
  // test ends here.
  ASSERT_TRUE(WaitFor([&] { return window.Finished(); }));
  EXPECT_EQ(window.RenamedCount(), 4);
  Spin(200);
  const QImage shot = GrabFromServer(window);
  ASSERT_FALSE(shot.isNull());
  // What the picture shows is not compared with anything: the test asks only for an image that is
  // not null and can be saved.
  EXPECT_TRUE(shot.save(ArtifactsDir() + QStringLiteral("/titlewright-window.png")));
}

}  // namespace
