// The format manager on an X server, photographed with the scanner's list
// and one format learnt from example files.
#include <gtest/gtest.h>

#include <QImage>

#include "salvage/CustomFormatFile.h"
#include "tests/support/ScreenGrab.h"
#include "tests/formats/FormatsTestSupport.h"

namespace {

class FormatsScreens : public FormatsFixture {};

TEST_F(FormatsScreens, ManagerWithTheScannersListAndALearntFormat) {
  if (!OnX11()) GTEST_SKIP() << "needs an X server (run the tests under xvfb-run)";
  if (!XzAvailable()) GTEST_SKIP() << "needs the xz compressor (package xz-utils)";
  UseUnpackerForXz();
  testsupport::TempFolder examples("lq-formats-shot");
  const std::vector<std::string> files = MakeXzFiles(examples.path(), "sample", 11, 5);

  auto manager = OpenManager();
  manager->Event_DropObject(std::vector<String>(files.begin(), files.begin() + 10));
  manager->PushButton2()->Push();
  ASSERT_TRUE(WaitFor([&] { return !manager->Learning(); }, 120000));
  ASSERT_EQ(TallowmereFunctions::Salvage_CustomTypesName.size(), 1u);
  // One example waiting for the next format, and a search under way.
  manager->Event_DropObject({String(files[10])});
  ASSERT_TRUE(WaitForList(*manager));
  manager->EditField1()->SetText("Image");
  manager->ListBox1()->SetListIndex(0);
  ASSERT_TRUE(WaitFor([&] { return manager->isVisible(); }));
  Spin(300);

  const QImage shot = GrabFromServer(*manager);
  const QString path = ArtifactsDir() + QStringLiteral("/formats-manager.png");
  EXPECT_TRUE(shot.save(path)) << path.toStdString();
  EXPECT_GE(shot.width(), 790);
  EXPECT_GT(manager->ListBox2()->ListCount(), 20);
  EXPECT_EQ(manager->ListBox1()->Cell(0, 0).bytes(), "Unpacker xz");
  manager->Close();
}

}  // namespace
