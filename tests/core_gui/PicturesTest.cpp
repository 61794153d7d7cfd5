// The picture and sound accessors: loading by name from Resources, the
// cache that hands out one object, the retry of a failed picture, the sound
// tried once, and the application getter.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include "CoreGuiSupport.h"
#include "core/App.h"
#include "core/Pictures.h"

namespace {

void WriteJpeg(const QString& path, QColor colour, int size = 16) {
  QImage image(size, size, QImage::Format_RGB32);
  image.fill(colour);
  ASSERT_TRUE(image.save(path, "JPG")) << path.toStdString();
}

}  // namespace

TEST(Pictures, EveryPictureLoadsFromTheBuildsResourcesAndIsHandedOutAsOneObject) {
  ASSERT_FALSE(BuildResourcesDir().isEmpty());
  const auto& table = PictureTable();
  int jpg = 0, pct = 0, tif = 0;
  for (const PictureEntry& entry : table) {
    const String file = entry.file;
    if (file.endsWith(".jpg")) ++jpg;
    if (file.endsWith(".pct")) ++pct;
    if (file.endsWith(".tif")) ++tif;
    PicturePtr first = entry.get();
    ASSERT_TRUE(first) << entry.name << " from " << entry.file;
    EXPECT_GT(first->Width(), 0) << entry.name;
    EXPECT_EQ(entry.get().get(), first.get()) << entry.name << " is loaded once and kept";
  }
  EXPECT_EQ(table.size(), 100u);
  EXPECT_EQ(jpg, 51);
  EXPECT_EQ(pct, 2);
  EXPECT_EQ(tif, 47);
  // The names that break the pattern.
  EXPECT_STREQ(table[6].file, "RemovableImage.pct");
  auto find = [&](const char* name) {
    for (const PictureEntry& entry : table)
      if (String(entry.name).equalsExactly(name)) return String(entry.file);
    return String();
  };
  EXPECT_TRUE(find("iconbase_find_mask").equalsExactly("iconbase_find_mask.jpg"));
  EXPECT_TRUE(find("RemovableMask").equalsExactly("RemovableMask.pct"));

  // The animation: 29 frames, a separate run of 18 masks, by number.
  EXPECT_EQ(ProgressImage(0), progressimage00());
  EXPECT_EQ(ProgressImage(28), progressimage28());
  EXPECT_EQ(ProgressImage(29), nullptr);
  EXPECT_EQ(ProgressMask(17), progressmask17());
  EXPECT_EQ(ProgressMask(18), nullptr);
  EXPECT_EQ(ProgressMask(-1), nullptr);
}

TEST(Pictures, AMaskDrawnIntoAPictureIsSeenByTheNextCaller) {
  PicturePtr drive = InternalImage();
  PicturePtr mask = InternalMask();
  ASSERT_TRUE(drive && mask);
  // As the start-up does once: the mask partner drawn into the picture's mask.
  drive->Mask()->GetGraphics().DrawPicture(mask.get(), 0, 0);
  PicturePtr again = InternalImage();
  ASSERT_TRUE(again->HasMask());
  EXPECT_EQ(again->Mask()->Image(), drive->Mask()->Image());
  EXPECT_EQ(again->Mask()->Image().pixel(0, 0), mask->Image().pixel(0, 0));
}

TEST(Pictures, AMissingPictureIsTriedAgainAndOnceLoadedIsNotReadAgain) {
  const QString folder = ScratchResourcesFolder();
  if (!InFreshProcess({QStringLiteral("LQ_RESOURCES_DIR=") + folder})) return;

  // Missing: nothing, no crash, and every call looks again.
  EXPECT_EQ(iconaction(), nullptr);
  EXPECT_EQ(iconaction(), nullptr);
  // An unreadable file counts as missing.
  QFile junk(folder + QStringLiteral("/iconaction.jpg"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a picture");
  junk.close();
  EXPECT_EQ(iconaction(), nullptr);

  WriteJpeg(folder + QStringLiteral("/iconaction.jpg"), Qt::red);
  PicturePtr loaded = iconaction();
  ASSERT_TRUE(loaded);
  EXPECT_GT(qRed(loaded->Image().pixel(8, 8)), 200);

  // Replaced or removed on disk: the cached picture stays.
  WriteJpeg(folder + QStringLiteral("/iconaction.jpg"), Qt::blue, 32);
  EXPECT_EQ(iconaction().get(), loaded.get());
  ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/iconaction.jpg")));
  EXPECT_EQ(iconaction().get(), loaded.get());
  EXPECT_EQ(loaded->Width(), 16);

  // A ".pct" name is read by its content.
  EXPECT_EQ(RemovableImage(), nullptr);
  QImage pict(8, 8, QImage::Format_RGB32);
  pict.fill(Qt::green);
  ASSERT_TRUE(pict.save(folder + QStringLiteral("/RemovableImage.pct"), "PNG"));
  ASSERT_TRUE(RemovableImage());
  EXPECT_EQ(RemovableImage()->Width(), 8);
}

TEST(Pictures, TheSoundIsTriedOnceOnly) {
  const QString folder = ScratchResourcesFolder();
  if (!InFreshProcess(
          {QStringLiteral("LQ_RESOURCES_DIR=") + folder, QStringLiteral("LQ_BUILD_RESOURCES=") + BuildResourcesDir()}))
    return;

  EXPECT_EQ(EndGong(), nullptr);
  // Put in place after the first call: still nothing for this run.
  ASSERT_TRUE(QFile::copy(qEnvironmentVariable("LQ_BUILD_RESOURCES") + QStringLiteral("/EndGong.au"),
                          folder + QStringLiteral("/EndGong.au")));
  EXPECT_EQ(EndGong(), nullptr);
  EXPECT_EQ(EndGong(), nullptr);
}

TEST(Pictures, TheSoundLoadsFromTheBuildsResources) {
  if (!InFreshProcess()) return;
  std::shared_ptr<Sound> gong = EndGong();
  ASSERT_TRUE(gong) << "EndGong.au in " << BuildResourcesDir().toStdString();
  EXPECT_EQ(EndGong().get(), gong.get());
  EXPECT_TRUE(gong->Path().endsWith("/EndGong.au"));
}

namespace {
class ProbeApp : public AppBase {};
class OtherApp : public AppBase {};
}  // namespace

TEST(App, ReturnsTheRegisteredApplicationObjectOnlyWhileItExists) {
  EXPECT_EQ(App(), nullptr);
  EXPECT_EQ(AppAs<ProbeApp>(), nullptr);
  {
    ProbeApp app;
    EXPECT_EQ(App(), &app);
    EXPECT_EQ(AppAs<ProbeApp>(), &app);
    EXPECT_THROW(AppAs<OtherApp>(), IllegalCastException);
  }
  EXPECT_EQ(App(), nullptr);
}
