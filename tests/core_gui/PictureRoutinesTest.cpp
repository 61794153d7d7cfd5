// Picture routines, checked pixel by pixel on small pictures: joining a
// picture with its mask, the reflected icon, the mirror and the scaling, and
// the desktop icons of files with our own pictures in their place.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QIcon>
#include <cmath>

#include "CoreGuiSupport.h"
#include "core/PictureRoutines.h"
#include "core/Pictures.h"
#include "platform/gui/Control.h"

using namespace gKestrelmoorGlobals1;
using namespace KestrelmoorGlobals_FileSystem1;

namespace {

// Fills the image directly, without going through Graphics. As a mask, a black picture lets
// everything through: in these tests grey 0 means opaque and 255 means clear.
PicturePtr Filled(int width, int height, QColor colour) {
  PicturePtr p = Picture::New(width, height);
  p->Image().fill(colour);
  return p;
}

// Keeps the alpha value, so an exact comparison with a plain colour also requires the pixel to be
// fully opaque.
QColor At(const QImage& image, int x, int y) { return QColor::fromRgba(image.pixel(x, y)); }

// Within a tolerance: JPEG artwork and filtering move values a little.
void ExpectNear(QColor actual, QColor expected, int tolerance, const std::string& where) {
  // Alpha is left out here. The three channels are checked separately, so a failure shows which
  // one is off and, through the text, at which spot.
  EXPECT_NEAR(actual.red(), expected.red(), tolerance) << where;
  EXPECT_NEAR(actual.green(), expected.green(), tolerance) << where;
  EXPECT_NEAR(actual.blue(), expected.blue(), tolerance) << where;
}

}  // namespace

TEST(PictureRoutines, GetPictureMasksWithTheMaskAtItsOwnSize) {
  PicturePtr picture = Filled(4, 4, Qt::red);
  PicturePtr mask = Filled(2, 2, Qt::black);  // opaque, but only a corner's worth
  PicturePtr joined = Graphics_GetPicture(picture, mask);
  ASSERT_TRUE(joined);
  // The caller's picture must stay as it was, so the result has to be another object.
  EXPECT_NE(joined.get(), picture.get());
  EXPECT_EQ(joined->Width(), 4);
  // The composed image carries the mask as alpha: 255 under the 2 × 2 black mask and 0 beyond it,
  // although the picture itself is red all over.
  const QImage composed = joined->Composed();
  EXPECT_EQ(qAlpha(composed.pixel(0, 0)), 255);
  EXPECT_EQ(qRed(composed.pixel(1, 1)), 255);
  // (2, 0) and (0, 2) lie one pixel past the mask along each axis. A mask stretched to 4 × 4 would
  // make them, and (3, 3), opaque.
  for (auto [x, y] : {std::pair{2, 0}, {0, 2}, {3, 3}}) EXPECT_EQ(qAlpha(composed.pixel(x, y)), 0) << x << "," << y;

  // A missing picture or a missing mask raises an exception, unlike the reflected icon below,
  // which draws nothing for missing inputs.
  EXPECT_THROW(Graphics_GetPicture(picture, nullptr), NilObjectException);
  EXPECT_THROW(Graphics_GetPicture(nullptr, mask), NilObjectException);
}

TEST(PictureRoutines, MirrorAndBilinearScale) {
  PicturePtr stripes = Picture::New(2, 4);
  // One colour per row makes the order of rows visible, and equal columns keep the horizontal
  // halving from mixing anything further in.
  const QColor rows[] = {Qt::red, Qt::green, Qt::blue, Qt::black};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 2; ++x) stripes->Image().setPixel(x, y, rows[y].rgb());
  PicturePtr flipped = FlippedVertically(*stripes);
  // Row 0 must show the old row 3, black, and row 3 the old row 0, red. The comparison is exact
  // because a flip moves pixels without blending them.
  for (int y = 0; y < 4; ++y) EXPECT_EQ(At(flipped->Image(), 1, y), rows[3 - y]) << y;

  // Halving averages neighbouring pairs; the same size copies exactly.
  PicturePtr halved = BilinearScaled(*stripes, 1, 2);
  // Red (255, 0, 0) and green (0, 255, 0) average to 127.5 in two channels, so a tolerance of 1
  // accepts either rounding.
  ExpectNear(At(halved->Image(), 0, 0), QColor(128, 128, 0), 1, "red and green");
  ExpectNear(At(halved->Image(), 0, 1), QColor(0, 0, 128), 1, "blue and black");
  // Compares whole images, so filtering that softened the stripes at an unchanged size would fail
  // here.
  EXPECT_EQ(BilinearScaled(*stripes, 2, 4)->Image(), stripes->Image());
}

TEST(PictureRoutines, ReflectedIconStaysInItsHalfOfTheBoxAndMirrorsTheIcon) {
  PicturePtr shaded = shadedmask();
  ASSERT_TRUE(shaded) << "shadedmask.jpg from the build's Resources";
  // An icon in bands, so the mirror shows: blue on top, red below, a yellow
  // bottom edge.
  const QColor blue(0, 0, 255), red(255, 0, 0), yellow(255, 255, 0), ground(0, 128, 0);
  PicturePtr icon = Picture::New(128, 128);
  // Rows 0 to 63 are blue, 64 to 119 red and 120 to 127 yellow. At half size the bands start at
  // rows 0, 32 and 60. In the reflection, where one row stands for four icon rows counted from the
  // bottom, rows 0 and 1 are yellow, 2 to 15 red and 16 to 31 blue.
  auto band = [](int row) { return row < 64 ? 0 : row < 120 ? 1 : 2; };
  const QColor bands[] = {blue, red, yellow};
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) icon->Image().setPixel(x, y, bands[band(y)].rgb());
  PicturePtr opaque = Filled(128, 128, Qt::black);

  PicturePtr target = Filled(200, 200, ground);
  // A box of 128 gives an icon of 64 × 64 at (15, 5) and below it a reflection of 64 × 32,
  // starting at row 5 + 64 = 69.
  Graphics_DrawReflectedIcon(&target->GetGraphics(), icon, opaque, 15, 5, 128, 128);
  const QImage& out = target->Image();

  // Only (15, 5) to (79, 101) is touched.
  int touchedOutside = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) {
      // The right edge is 15 + 64 = 79 and the bottom edge 5 + 64 + 32 = 101, both exclusive.
      const bool inside = x >= 15 && x < 79 && y >= 5 && y < 101;
      if (!inside && At(out, x, y) != ground) ++touchedOutside;
    }
  EXPECT_EQ(touchedOutside, 0);

  // The icon at half size from (15, 5).
  ExpectNear(At(out, 15, 5), blue, 2, "icon top-left");
  // Column 78 is the last one of the icon, and row 40 is its row 35, inside the red band of rows
  // 32 to 59.
  ExpectNear(At(out, 78, 40), red, 2, "icon middle");
  ExpectNear(At(out, 40, 68), yellow, 2, "icon bottom row");

  // The reflection from (15, 69): the icon's rows upside down, squeezed to 32
  // rows, showing as much as the fade's row lets through.
  auto fadeOpacity = [&](int row) {
    // Maps the centre of a reflection row to a row of the fade picture. With a fade 128 rows high,
    // row 12 gives 12.5 × 4 - 0.5 = 49.5, rounded to 50. The clamp keeps the first and last rows
    // inside the image.
    const double sourceY = std::clamp((row + 0.5) * shaded->Height() / 32.0 - 0.5, 0.0, shaded->Height() - 1.0);
    // Dark means opaque: grey 0 gives 1.0 and grey 255 gives 0.0. One column is read, so the
    // expectation takes the fade as even across its width.
    return 1.0 - qGray(shaded->Image().pixel(shaded->Width() / 2, static_cast<int>(std::lround(sourceY)))) / 255.0;
  };
  auto expected = [&](int row, QColor colour) {
    const double o = fadeOpacity(row);
    // A plain blend of ground and icon. At an opacity of 0.5, yellow over the ground gives a green
    // of 64 + 127.5, cut to 191; the tolerance below absorbs the cut fraction.
    return QColor(static_cast<int>(ground.red() * (1 - o) + colour.red() * o),
                  static_cast<int>(ground.green() * (1 - o) + colour.green() * o),
                  static_cast<int>(ground.blue() * (1 - o) + colour.blue() * o));
  };
  // Row 0 shows the icon's bottom rows, row 12 its red band, row 20 its blue one.
  ExpectNear(At(out, 40, 69), expected(0, yellow), 12, "first reflection row");
  ExpectNear(At(out, 40, 81), expected(12, red), 12, "reflection row 12");
  ExpectNear(At(out, 40, 89), expected(20, blue), 12, "reflection row 20");
  // Guards the expectation itself: with a fade of one even grey, the three checks above could not
  // tell whether its rows are used in the right direction.
  EXPECT_GT(fadeOpacity(0), fadeOpacity(31)) << "the fade thins out downwards";
}

TEST(PictureRoutines, ReflectedIconCopiesASmallerMaskUnscaledAndDrawsNothingWithoutItsInputs) {
  PicturePtr icon = Filled(8, 8, Qt::red);
  PicturePtr cornerMask = Filled(4, 4, Qt::black);
  PicturePtr target = Filled(16, 16, Qt::white);
  // A 16 box: the icon keeps its own 8 × 8 size, so the mask's corner shows as is.
  Graphics_DrawReflectedIcon(&target->GetGraphics(), icon, cornerMask, 0, 0, 16, 16);
  // All four points lie above row 8, where the reflection starts, so they show the icon alone.
  ExpectNear(At(target->Image(), 1, 1), Qt::red, 2, "under the mask");
  ExpectNear(At(target->Image(), 3, 3), Qt::red, 2, "under the mask");
  // Column 6 belongs to the 8 pixel icon but not to the 4 pixel mask; a mask scaled up to the icon
  // would turn it red.
  ExpectNear(At(target->Image(), 6, 1), Qt::white, 2, "right of the mask");
  ExpectNear(At(target->Image(), 1, 6), Qt::white, 2, "below the mask");

  PicturePtr untouched = Filled(32, 32, Qt::cyan);
  // A deep copy, so that drawing into the target cannot reach the reference image.
  const QImage before = untouched->Image().copy();
  Graphics_DrawReflectedIcon(&untouched->GetGraphics(), icon, nullptr, 0, 0, 32, 32);
  Graphics_DrawReflectedIcon(&untouched->GetGraphics(), nullptr, cornerMask, 0, 0, 32, 32);
  // Without a Graphics there is no target to compare; this call has to return without failing.
  Graphics_DrawReflectedIcon(nullptr, icon, cornerMask, 0, 0, 32, 32);
  EXPECT_EQ(untouched->Image(), before);
}

namespace {
// The desktop's icon theme, set for one test and put back after.
class IconTheme {
 public:
  // The theme settings belong to the whole process. The initialisers read all four before the body
  // changes the first one, so the destructor can put back exactly what was there.
  IconTheme(const QString& name, const QStringList& paths)
      : name_(QIcon::themeName()),
        paths_(QIcon::themeSearchPaths()),
        fallback_(QIcon::fallbackThemeName()),
        fallbackPaths_(QIcon::fallbackSearchPaths()) {
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(name);
    // Without this, an icon missing from the named theme could still be found in the fallback
    // theme, and the result would depend on the machine. The fallback folders are emptied for the
    // same reason.
    QIcon::setFallbackThemeName(name);
    QIcon::setFallbackSearchPaths({});
  }
  // Also runs when a test leaves early through ASSERT or GTEST_SKIP, since both simply return.
  ~IconTheme() {
    QIcon::setThemeSearchPaths(paths_);
    QIcon::setThemeName(name_);
    QIcon::setFallbackThemeName(fallback_);
    QIcon::setFallbackSearchPaths(fallbackPaths_);
  }

 private:
  QString name_;
  QStringList paths_;
  QString fallback_;
  QStringList fallbackPaths_;
};
}  // namespace

TEST(PictureRoutines, IconsOfFilesFallBackToOurFolderAndDocumentPictures) {
  const QString folder = FreshFolder();
  QFile file(folder + QStringLiteral("/notes.txt"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("hello\n");
  file.close();
  const FolderItem existingFolder{String::FromQString(folder)};
  const FolderItem existingFile{String::FromQString(file.fileName())};
  const FolderItem missing{String::FromQString(folder + QStringLiteral("/gone.txt"))};

  // A theme name with nothing behind it, searched for in an empty folder, so no desktop icon can
  // be found and our own pictures have to step in.
  IconTheme none(QStringLiteral("lq-no-theme"), {FreshFolder()});
  // Checked first, because two null pointers would also compare as equal in the lines below.
  ASSERT_TRUE(iconfolder() && icondocument() && iconfoldermask() && icondocumentmask());
  // Compares pointers: the accessor's own object is handed out, not a copy or a version scaled to
  // 128.
  EXPECT_EQ(FS_GetIconImage(existingFolder, 128), iconfolder());
  EXPECT_EQ(FS_GetIconMask(existingFolder, 128), iconfoldermask());
  EXPECT_EQ(FS_GetIconImage(existingFile, 128), icondocument());
  EXPECT_EQ(FS_GetIconMask(existingFile, 128), icondocumentmask());
  // Nothing at all for what is not there, not the document picture.
  EXPECT_EQ(FS_GetIconImage(missing, 128), nullptr);
  EXPECT_EQ(FS_GetIconMask(missing, 128), nullptr);
  // A FolderItem that was given no path counts as a missing file.
  EXPECT_EQ(FS_GetIconImage(FolderItem(), 128), nullptr);
  EXPECT_EQ(FS_GetIconMask(FolderItem(), 128), nullptr);
}

TEST(PictureRoutines, IconsOfFilesComeFromTheDesktopThemeWhenItHasThem) {
  IconTheme adwaita(QStringLiteral("Adwaita"), {QStringLiteral("/usr/share/icons")});
  // Two conditions are needed: the theme may know the name while Qt has no plug-in to draw the
  // image, and then the pixmap is null.
  if (!QIcon::hasThemeIcon(QStringLiteral("folder")) ||
      QIcon::fromTheme(QStringLiteral("folder")).pixmap(64).isNull()) {
    GTEST_SKIP() << "no readable Adwaita folder icon here (icon theme or its image plug-in missing)";
  }
  const FolderItem folder{String::FromQString(FreshFolder())};
  PicturePtr image = FS_GetIconImage(folder, 128);
  PicturePtr mask = FS_GetIconMask(folder, 128);
  ASSERT_TRUE(image && mask);
  EXPECT_NE(image, iconfolder());
  EXPECT_EQ(image->Width(), 128);
  EXPECT_EQ(mask->Height(), 128);
  // The mask covers the icon and leaves its surroundings clear.
  int opaque = 0, clear = 0;
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      // Dark pixels count as covered and light ones as clear. The greys between, such as smoothed
      // edges, count as neither.
      const int grey = qGray(mask->Image().pixel(x, y));
      opaque += grey < 16;
      clear += grey > 240;
    }
  // At least a quarter of the area, 4096 of 16384 pixels, must be covered. The next check rejects
  // a mask that is black all over.
  EXPECT_GT(opaque, 128 * 128 / 4);
  EXPECT_GT(clear, 0);
}

TEST(PictureRoutines, ReflectedIconOfOddBoxSizesStaysInsideItsHalves) {
  PicturePtr icon = Filled(40, 40, Qt::red);
  PicturePtr opaque = Filled(40, 40, Qt::black);
  const QColor ground(0, 128, 0);
  // Size 1 has halves of 0, 2 and 3 have no quarter for a reflection, 5 and 30 round down, and
  // with 129 the half, 64, is larger than the 40 pixel icon.
  for (const int size : {1, 2, 3, 5, 30, 129}) {
    PicturePtr target = Filled(200, 200, ground);
    const int x = 7, y = 11;
    Graphics_DrawReflectedIcon(&target->GetGraphics(), icon, opaque, x, y, size, size);
    // Integer division, as the drawn area is expected to round: 5 gives an icon of 2 × 2 with one
    // reflection row, and 129 gives 64 × 64 with 32 rows.
    const int hw = size / 2, hh = size / 2, qh = size / 4;
    int outside = 0, inside = 0;
    for (int py = 0; py < 200; ++py)
      for (int px = 0; px < 200; ++px) {
        const bool changed = At(target->Image(), px, py) != ground;
        const bool inBox = px >= x && px < x + hw && py >= y && py < y + hh + qh;
        (inBox ? inside : outside) += changed;
      }
    EXPECT_EQ(outside, 0) << size;
    // With size 1 nothing counts as inside, so the check above already demands that no pixel
    // changes at all.
    if (hw > 0 && hh > 0) {
      // A lower bound, because the reflection may add changed pixels: size 5 must change at least
      // 4 of its 6.
      EXPECT_GE(inside, hw * hh) << size << ": the icon itself is drawn";
    }
  }
}
