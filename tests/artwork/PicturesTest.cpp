#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <algorithm>

#include "tests/artwork/ArtworkFixture.h"

using namespace artwork_test;

namespace {

QByteArray encodingFor(const QString& file) {
  if (file.endsWith(".jpg")) return "jpeg";
  if (file.endsWith(".tif")) return "tiff";
  return "png";  // ".pct" pictures are PNG content under that name
}

QSize tableSize(const QString& file) {
  for (const Entry& e : pictureTable())
    if (e.picture == file || e.mask == file) return {e.width, e.height};
  return {};
}

int grey(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)); }

}  // namespace

TEST(Pictures, TableCountsMatchTheApplicationsNames) {
  int jpg = 0, pct = 0, tif = 0;
  for (const QString& f : everyPictureFile()) {
    jpg += f.endsWith(".jpg");
    pct += f.endsWith(".pct");
    tif += f.endsWith(".tif");
  }
  EXPECT_EQ(jpg, 51);
  EXPECT_EQ(pct, 2);
  EXPECT_EQ(tif, 47);
}

TEST(Pictures, EveryPictureLoadsInItsEncodingAtItsSize) {
  ASSERT_FALSE(resourcesDir().isEmpty()) << "LQ_RESOURCES_DIR is not set";
  for (const QString& file : everyPictureFile()) {
    SCOPED_TRACE(file.toStdString());
    const QString path = resource(file);
    ASSERT_TRUE(QFileInfo::exists(path));
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    EXPECT_EQ(reader.format(), encodingFor(file));
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(image.size(), tableSize(file));
    // The accessors hand out pixmaps as well; they must come from the same file.
    EXPECT_EQ(QPixmap(path).size(), tableSize(file));
  }
}

TEST(Pictures, MasksAreGreyOpaqueInsideAndClearAtTheCorner) {
  for (const Entry& e : pictureTable()) {
    if (e.mask.isEmpty()) continue;
    SCOPED_TRACE(e.mask.toStdString());
    const QImage mask(resource(e.mask));
    ASSERT_FALSE(mask.isNull());
    EXPECT_TRUE(mask.allGray());
    // Black keeps the picture, white lets the background through: a corner
    // of an icon must be clear, and some of it must be solid.
    EXPECT_GT(grey(mask, 0, 0), 245);
    EXPECT_GT(grey(mask, mask.width() - 1, mask.height() - 1), 245);
    int solid = 0;
    for (int y = 0; y < mask.height(); ++y)
      for (int x = 0; x < mask.width(); ++x) solid += grey(mask, x, y) < 10;
    EXPECT_GT(solid, mask.width() * mask.height() / 50);
  }
}

TEST(Pictures, MaskedPicturesLieWithinTheirMask) {
  // Pictures whose masks are shared (the free-space and unmounted disks use
  // the external disk's) must be drawn within that outline, or parts of them
  // vanish. Colour may run on a few pixels past the outline, so scaled edges
  // keep their colour, and JPEG smears that edge within its 8-pixel blocks;
  // farther out the ground is plain white.
  constexpr int kBleed = 8;
  for (const Entry& e : pictureTable()) {
    if (e.mask.isEmpty()) continue;
    SCOPED_TRACE(e.picture.toStdString());
    const QImage picture(resource(e.picture));
    const QImage mask(resource(e.mask));
    ASSERT_EQ(picture.size(), mask.size());
    auto nearShape = [&](int x, int y) {
      for (int dy = -kBleed; dy <= kBleed; ++dy)
        for (int dx = -kBleed; dx <= kBleed; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx >= 0 && ny >= 0 && nx < mask.width() && ny < mask.height() && grey(mask, nx, ny) < 250) return true;
        }
      return false;
    };
    int strayOutside = 0, blankInside = 0, inside = 0;
    for (int y = 0; y < mask.height(); ++y) {
      for (int x = 0; x < mask.width(); ++x) {
        const int m = grey(mask, x, y);
        const QRgb c = picture.pixel(x, y);
        const bool white = qRed(c) > 235 && qGreen(c) > 235 && qBlue(c) > 235;
        if (m > 250 && !white && !nearShape(x, y)) ++strayOutside;
        if (m < 5) {
          ++inside;
          blankInside += white;
        }
      }
    }
    EXPECT_EQ(strayOutside, 0);
    // Inside the outline the picture has content, not just the white ground.
    EXPECT_LT(blankInside, inside * 9 / 10);
  }
}

TEST(Pictures, ReflectionFadeIsStrongestNextToTheIcon) {
  const QImage fade(resource("shadedmask.jpg"));
  ASSERT_FALSE(fade.isNull());
  EXPECT_TRUE(fade.allGray());
  const int top = grey(fade, fade.width() / 2, 0);
  const int bottom = grey(fade, fade.width() / 2, fade.height() - 1);
  EXPECT_LT(top, 200) << "the first reflected rows should show";
  EXPECT_GT(bottom, 245) << "the reflection should have faded out at its end";
  for (int y = 1; y < fade.height(); ++y) EXPECT_GE(grey(fade, 10, y) + 2, grey(fade, 10, y - 1)) << "row " << y;
}

TEST(Pictures, ProgressFramesAdvanceAndTheShadeSweepsAcross) {
  auto load = [](const char* stem, int i) {
    return QImage(resource(QString("%1%2.tif").arg(stem).arg(i, 2, 10, QChar('0'))));
  };
  for (int i = 1; i <= 28; ++i) EXPECT_NE(load("progressimage", i), load("progressimage", i - 1)) << "frame " << i;

  // The shade must move right from one mask to the next (its centre of
  // darkness), and it never blacks the frame out.
  double lastCentre = -1;
  for (int i = 0; i <= 17; ++i) {
    const QImage mask = load("progressmask", i);
    ASSERT_FALSE(mask.isNull());
    EXPECT_TRUE(mask.allGray());
    int darkest = 255;
    double weight = 0, moment = 0;
    for (int y = 0; y < mask.height(); ++y)
      for (int x = 0; x < mask.width(); ++x) {
        const int g = grey(mask, x, y);
        darkest = std::min(darkest, g);
        weight += 255 - g;
        moment += double(x) * (255 - g);
      }
    EXPECT_GT(darkest, 120) << "mask " << i;
    if (weight < mask.width()) continue;  // the band is wholly off the picture
    const double centre = moment / weight;
    EXPECT_GT(centre, lastCentre) << "mask " << i;
    lastCentre = centre;
  }
}

TEST(Pictures, BuildCopiesNoGeneratorSourcesIntoResources) {
  EXPECT_FALSE(QFileInfo::exists(resource("generator")));
  EXPECT_TRUE(QFileInfo::exists(resource("settings.ini")));
}
