// Pictures: white when new, masks (black opaque, white transparent, grey
// partial) made on first use, drawing through masks with source and
// destination rectangles, strings, and files told by their content.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QImageWriter>
#include <QTemporaryDir>

#include "platform/gui/Fonts.h"
#include "platform/gui/Picture.h"

namespace {

// Draws into pictures in memory and reads single pixels back to check colours, masks, scaling,
// text and file loading. Drawing goes through a picture's Graphics: set ForeColor, then fill, or
// copy another picture in with DrawPicture. A mask is itself a Picture, so it is painted with the
// same calls. At drops the alpha value, so tests of transparency read Composed() with qAlpha or
// draw onto a white target and look at the result.
QColor At(const Picture& picture, int x, int y) { return QColor(picture.Image().pixel(x, y)); }

// The colour set through the first GetGraphics() has to hold for the second, so both calls must
// reach the same drawing state. The picture comes back without a mask.
PicturePtr Solid(int width, int height, QColor color) {
  PicturePtr picture = Picture::New(width, height);
  picture->GetGraphics().ForeColor = color;
  picture->GetGraphics().FillRect(0, 0, width, height);
  return picture;
}

TEST(PictureTest, ANewPictureIsWhiteAndItsFirstMaskHidesIt) {
  Picture picture(30, 20, 32);
  EXPECT_EQ(picture.Width(), 30);
  EXPECT_EQ(picture.Height(), 20);
  EXPECT_EQ(picture.Depth(), 32);
  // (29, 19) is the last pixel of a 30 x 20 picture, so the white reaches the far corner.
  EXPECT_EQ(At(picture, 29, 19), QColor(Qt::white));
  EXPECT_FALSE(picture.HasMask());
  EXPECT_EQ(qAlpha(picture.Composed().pixel(5, 5)), 255);
  // Asking for the mask is enough to change the picture: the new mask is white, which means
  // transparent, so the alpha at (5, 5) falls from 255 to 0. Use HasMask to ask without making
  // one.
  Picture* mask = picture.Mask();
  EXPECT_TRUE(picture.HasMask());
  EXPECT_EQ(picture.Mask(), mask) << "one mask, made once";
  EXPECT_EQ(At(*mask, 0, 0), QColor(Qt::white));
  EXPECT_EQ(qAlpha(picture.Composed().pixel(5, 5)), 0);
}

TEST(PictureTest, DrawingThroughAMaskBlendsByItsGreyLevel) {
  // Opacity is 255 minus the grey. Grey 192 leaves 63/255 of the red, so green and blue keep 255 *
  // 192 / 255 = 192 of the white below, while red is 255 in both colours.
  struct Case {
    int grey;
    QColor expected;  // red drawn over white
  } cases[] = {{0, QColor(255, 0, 0)}, {255, QColor(255, 255, 255)}, {192, QColor(255, 192, 192)}};
  for (const Case& c : cases) {
    PicturePtr red = Solid(10, 10, QColor(255, 0, 0));
    red->Mask()->GetGraphics().ForeColor = QColor(c.grey, c.grey, c.grey);
    red->Mask()->GetGraphics().FillRect(0, 0, 10, 10);
    Picture target(10, 10);
    target.GetGraphics().DrawPicture(red.get(), 0, 0);
    const QColor got = At(target, 5, 5);
    // Blending rounds to whole levels, so a difference of 2 is accepted.
    EXPECT_NEAR(got.red(), c.expected.red(), 2) << c.grey;
    EXPECT_NEAR(got.green(), c.expected.green(), 2) << c.grey;
    EXPECT_NEAR(got.blue(), c.expected.blue(), 2) << c.grey;
  }
}

TEST(PictureTest, SourceRectanglesScaleIntoTheDestination) {
  // A 2 x 2 picture: red, green / blue, black.
  Picture quad(2, 2);
  Graphics& g = quad.GetGraphics();
  const QColor colors[] = {Qt::red, Qt::green, Qt::blue, Qt::black};
  for (int i = 0; i < 4; ++i) {
    g.ForeColor = colors[i];
    // i % 2 is the column and i / 2 the row: i = 2 gives (0, 1), the blue pixel at bottom left.
    g.FillRect(i % 2, i / 2, 1, 1);
  }
  Picture big(40, 40);
  // The destination rectangle comes first, then the source. Each source pixel grows to 20 x 20,
  // and the probes at 5 and 35 keep well away from the seams at 20.
  big.GetGraphics().DrawPicture(&quad, 0, 0, 40, 40, 0, 0, 2, 2);
  EXPECT_EQ(At(big, 5, 5), QColor(Qt::red));
  EXPECT_EQ(At(big, 35, 5), QColor(Qt::green));
  EXPECT_EQ(At(big, 5, 35), QColor(Qt::blue));
  EXPECT_EQ(At(big, 35, 35), QColor(Qt::black));

  // Only the source's bottom-right pixel, into a 10 x 10 corner.
  Picture corner(20, 20);
  corner.GetGraphics().DrawPicture(&quad, 10, 10, 10, 10, 1, 1, 1, 1);
  EXPECT_EQ(At(corner, 15, 15), QColor(Qt::black));
  EXPECT_EQ(At(corner, 5, 5), QColor(Qt::white));
}

TEST(PictureTest, ASmallerMaskDrawnUnscaledLeavesTheRestTransparent) {
  PicturePtr icon = Solid(8, 8, Qt::blue);
  Picture smallMask(4, 4);
  smallMask.GetGraphics().ForeColor = Qt::black;
  smallMask.GetGraphics().FillRect(0, 0, 4, 4);
  // Mask() starts all white, and the unscaled copy blackens just its top-left 4 x 4. Pixel (1, 1)
  // is therefore opaque, and (6, 6) stays hidden.
  icon->Mask()->GetGraphics().DrawPicture(&smallMask, 0, 0);
  Picture target(8, 8);
  target.GetGraphics().DrawPicture(icon.get(), 0, 0);
  EXPECT_EQ(At(target, 1, 1), QColor(Qt::blue));
  EXPECT_EQ(At(target, 6, 6), QColor(Qt::white));

  // A mask given as a shared picture: what its owner draws later shows.
  PicturePtr shared = Picture::New(8, 8);
  // The black is painted after SetMask, so the icon must consult the shared picture when it is
  // drawn, not a copy taken here. The black now covers 4 to 7, which swaps the two results above.
  icon->SetMask(shared);
  shared->GetGraphics().ForeColor = Qt::black;
  shared->GetGraphics().FillRect(4, 4, 4, 4);
  Picture again(8, 8);
  again.GetGraphics().DrawPicture(icon.get(), 0, 0);
  EXPECT_EQ(At(again, 6, 6), QColor(Qt::blue));
  EXPECT_EQ(At(again, 1, 1), QColor(Qt::white));
}

TEST(PictureTest, StringsAreMeasuredAndDrawnOnTheirBaseline) {
  Picture picture(200, 40);
  Graphics& g = picture.GetGraphics();
  g.TextFont = "SmallSystem";
  EXPECT_EQ(g.StringWidth(""), 0);
  const double one = g.StringWidth("W");
  EXPECT_GT(one, 0);
  // Allows one unit for rounding and letter spacing.
  EXPECT_NEAR(g.StringWidth("WW"), 2 * one, 1.0);
  g.Bold = true;
  // Bold text may be wider than plain but not narrower, so four plain widths are the lower bound.
  EXPECT_GE(g.StringWidth("WWWW"), 4 * one - 1);
  g.ForeColor = Qt::black;
  // The y value is the baseline, not the top of the text. "W" has no descender, so its ink belongs
  // above 30, with one row allowed for smoothing.
  g.DrawString("W", 10, 30);
  int dark = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 200; ++x) {
      if (qGray(picture.Image().pixel(x, y)) < 100) {
        ++dark;
        EXPECT_LE(y, 31) << "ink stays above the baseline";
      }
    }
  }
  // Without this count the loop would also pass when nothing was drawn.
  EXPECT_GT(dark, 5);
  EXPECT_GT(g.TextHeight(), g.TextAscent());
}

TEST(PictureTest, FilesAreReadByTheirContentNotTheirName) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QImage image(6, 4, QImage::Format_RGB32);
  image.fill(QColor(10, 200, 30));
  // The two ".pct" pictures ship as PNG data under their own names.
  const QString pct = dir.filePath("RemovableImage.pct");
  ASSERT_TRUE(image.save(pct, "PNG"));
  const QString jpg = dir.filePath("icon.jpg");
  // JPEG loses detail, so this file is checked for loading and not for its exact colour.
  ASSERT_TRUE(image.save(jpg, "JPEG"));
  QFile junk(dir.filePath("junk.jpg"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a picture at all");
  // Closing writes the text out before Open reads the file.
  junk.close();

  PicturePtr loaded = Picture::Open(String::FromQString(pct));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->Width(), 6);
  EXPECT_EQ(At(*loaded, 3, 2), QColor(10, 200, 30));
  EXPECT_FALSE(loaded->HasMask());
  EXPECT_TRUE(Picture::Open(String::FromQString(jpg)));
  // Unreadable content, a missing file and an empty path all give a null picture.
  EXPECT_FALSE(Picture::Open(String::FromQString(junk.fileName())));
  EXPECT_FALSE(Picture::Open(String::FromQString(dir.filePath("missing.jpg"))));
  EXPECT_FALSE(Picture::Open(""));

  // GTEST_SKIP leaves the test at once, so the TIFF part stands last, after the other formats have
  // been checked.
  if (!QImageWriter::supportedImageFormats().contains("tiff")) {
    GTEST_SKIP() << "no TIFF image plugin on this machine (the progress frames are .tif)";
  }
  const QString tif = dir.filePath("progressimage00.tif");
  ASSERT_TRUE(image.save(tif, "TIFF"));
  EXPECT_TRUE(Picture::Open(String::FromQString(tif)));
}

TEST(PictureTest, DesignFontNamesMapToThePlatformsFonts) {
  const QFont system = FontFor("System");
  const QFont small = FontFor("SmallSystem");
  EXPECT_LT(small.pointSizeF(), system.pointSizeF());
  // The third argument makes the size count in pixels; without it, as on the next line, the size
  // is in points.
  EXPECT_EQ(FontFor("SmallSystem", 10, true).pixelSize(), 10);
  EXPECT_EQ(FontFor("System", 12).pointSizeF(), 12);
  const QFont bold = FontFor("System", 0, false, true, true, true);
  EXPECT_TRUE(bold.bold() && bold.italic() && bold.underline());
  // QFontInfo describes the font Qt really found, so this holds even where no font of that name is
  // installed.
  EXPECT_TRUE(QFontInfo(FontFor("monaco", 9)).fixedPitch());
}

}  // namespace
