#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPainter>

#include "tests/artwork/ArtworkFixture.h"

using namespace artwork_test;

namespace {

// A picture as the application shows it: drawn through its mask (black
// opaque, white clear).
QImage throughMask(const QImage& picture, const QImage& mask) {
  QImage out = picture.convertToFormat(QImage::Format_ARGB32);
  if (mask.isNull()) return out;
  const QImage m = mask.convertToFormat(QImage::Format_Grayscale8);
  for (int y = 0; y < out.height() && y < m.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    const uchar* mrow = m.constScanLine(y);
    for (int x = 0; x < out.width() && x < m.width(); ++x)
      row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), 255 - mrow[x]);
  }
  return out;
}

// An icon at half the box with a mirrored copy below it, faded by the fade
// picture, the way the category cells and device rows show their icons.
void drawReflected(QPainter& p, const QImage& picture, const QImage& mask, const QImage& fade, QPoint at, int box) {
  const int hw = box / 2, hh = box / 2, qh = box / 4;
  const QImage icon = throughMask(picture, mask).scaled(hw, hh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QImage mirror =
      throughMask(picture, mask).mirrored(false, true).scaled(hw, qh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QImage f =
      fade.scaled(hw, qh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_Grayscale8);
  for (int y = 0; y < mirror.height(); ++y)
    for (int x = 0; x < mirror.width(); ++x) {
      const QRgb c = mirror.pixel(x, y);
      const int alpha = qAlpha(c) * (255 - f.constScanLine(y)[x]) / 255;
      mirror.setPixel(x, y, qRgba(qRed(c), qGreen(c), qBlue(c), alpha));
    }
  p.drawImage(at + QPoint(0, hh), mirror);
  p.drawImage(at, icon);
}

QString artifactsDir() {
  const char* dir = std::getenv("LQ_ARTIFACTS_DIR");
  if (!dir) return {};
  QDir().mkpath(QString::fromLocal8Bit(dir));
  return QString::fromLocal8Bit(dir);
}

// Each entry twice: the file as stored, and through its mask on a tinted
// ground, so a missing or misaligned mask stands out. Returns how many
// pictures were drawn.
int renderSheet(const std::vector<Entry>& entries, int columns, int cell, const QString& path) {
  const int label = 26;
  const int rows = (int(entries.size()) + columns - 1) / columns;
  QImage sheet(columns * cell * 2, rows * (cell + label), QImage::Format_RGB32);
  sheet.fill(QColor(0xFA, 0xFA, 0xFA));
  QPainter p(&sheet);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QFont font = p.font();
  font.setPixelSize(12);
  p.setFont(font);
  int drawn = 0;
  for (int i = 0; i < int(entries.size()); ++i) {
    const Entry& e = entries[i];
    const QImage picture(resource(e.picture));
    const QImage mask = e.mask.isEmpty() ? QImage() : QImage(resource(e.mask));
    const QRect box((i % columns) * cell * 2, (i / columns) * (cell + label), cell * 2, cell + label);
    p.fillRect(box.adjusted(2, 2, -2, -2), (i / columns + i % columns) % 2 ? QColor(0xF0, 0xF0, 0xF0) : Qt::white);
    if (picture.isNull()) {
      p.setPen(Qt::red);
      p.drawText(box, Qt::AlignCenter, "MISSING\n" + e.picture);
      continue;
    }
    const QSize fit = picture.size().scaled(cell - 12, cell - 12, Qt::KeepAspectRatio).boundedTo(picture.size() * 2);
    const QRect left(box.x() + (cell - fit.width()) / 2, box.y() + (cell - fit.height()) / 2, fit.width(),
                     fit.height());
    const QRect right = left.translated(cell, 0);
    p.drawImage(left, picture);
    p.fillRect(right, QColor(0xCF, 0xE3, 0xD9));
    p.drawImage(right, throughMask(picture, mask));
    p.setPen(Qt::black);
    p.drawText(QRect(box.x(), box.y() + cell, box.width(), label), Qt::AlignCenter,
               QString("%1%2  %3x%4")
                   .arg(e.picture, e.mask.isEmpty() ? "" : " + mask")
                   .arg(picture.width())
                   .arg(picture.height()));
    ++drawn;
  }
  p.end();
  EXPECT_TRUE(sheet.save(path)) << path.toStdString();
  std::printf("contact sheet: %s\n", qPrintable(path));
  return drawn;
}

}  // namespace

// Not a check but a look at every picture: icons on one sheet, the progress
// animation on another.
TEST(ContactSheet, RendersEveryPictureIntoTheArtifacts) {
  const QString dir = artifactsDir();
  if (dir.isEmpty()) GTEST_SKIP() << "LQ_ARTIFACTS_DIR is not set";
  std::vector<Entry> icons, animation;
  for (const Entry& e : pictureTable()) (e.picture.startsWith("progress") ? animation : icons).push_back(e);
  int drawn = renderSheet(icons, 5, 150, QDir(dir).filePath("artwork-contact-sheet-icons.png"));
  drawn += renderSheet(animation, 4, 210, QDir(dir).filePath("artwork-contact-sheet-progress.png"));
  EXPECT_EQ(drawn, int(pictureTable().size()));
}

// One tick of the progress pane as it composes it: a frame, with the dark
// fill RGB(40, 40, 20) laid over it through one of the shade masks.
TEST(ContactSheet, RendersAComposedProgressTick) {
  const QString dir = artifactsDir();
  if (dir.isEmpty()) GTEST_SKIP() << "LQ_ARTIFACTS_DIR is not set";
  const QImage frame(resource("progressimage14.tif"));
  const QImage mask(resource("progressmask08.tif"));
  ASSERT_FALSE(frame.isNull());
  ASSERT_FALSE(mask.isNull());
  QImage shade(frame.size(), QImage::Format_RGB32);
  shade.fill(QColor(40, 40, 20));
  QImage composed = frame.convertToFormat(QImage::Format_RGB32);
  QPainter p(&composed);
  p.drawImage(0, 0, throughMask(shade, mask));
  p.end();
  const QString path = QDir(dir).filePath("artwork-progress-tick.png");
  ASSERT_TRUE(composed.save(path));
  // The shade darkens somewhere but leaves most of the frame as it was.
  int darker = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) darker += qGray(composed.pixel(x, y)) + 8 < qGray(frame.pixel(x, y));
  EXPECT_GT(darker, 0);
  EXPECT_LT(darker, frame.width() * frame.height() / 2);
}

// The pictures together, roughly as the windows place them: the category
// cells of the format manager with the flags "00010", device icons with
// their reflections and at the small rows' size, and the main window's
// buttons (the explore button faint, as while it is disabled).
TEST(ContactSheet, RendersThePicturesInPlace) {
  const QString dir = artifactsDir();
  if (dir.isEmpty()) GTEST_SKIP() << "LQ_ARTIFACTS_DIR is not set";
  auto load = [](const QString& name) { return QImage(resource(name)); };
  const QImage fade = load("shadedmask.jpg");
  ASSERT_FALSE(fade.isNull());
  QImage sheet(560, 520, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  QPainter p(&sheet);
  p.setRenderHint(QPainter::SmoothPixmapTransform);

  const char* categories[] = {"iconhollowmere", "iconwrenfield", "iconthornvale", "iconquillbrook", "iconfallowmead"};
  const QString flags = "00010";
  for (int c = 0; c < 5; ++c) {
    const QPoint cell(20 + c * 100, 20);
    const bool on = flags[c] == '1';
    p.drawImage(cell, load(on ? "tiledown.jpg" : "tile.jpg"));
    drawReflected(p, load(QString(categories[c]) + ".jpg"), load(QString(categories[c]) + "mask.jpg"), fade,
                  cell + QPoint(15, 5), 128);
    const QString mark = on ? "buttontick" : "buttoncross";
    p.drawImage(QRect(cell + QPoint(60, 16), QSize(24, 24)), throughMask(load(mark + ".jpg"), load(mark + "mask.jpg")));
  }

  struct Drive {
    const char* picture;
    const char* mask;
  };
  const Drive drives[] = {{"InternalImage.jpg", "InternalMask.jpg"},
                          {"ExternalImage.jpg", "ExternalMask.jpg"},
                          {"applefree.jpg", "ExternalMask.jpg"},
                          {"UnMountedImage.jpg", "ExternalMask.jpg"},
                          {"RemovableImage.pct", "RemovableMask.pct"},
                          {"cdimage.jpg", "cdmask.jpg"},
                          {"iconmountedimage.jpg", "iconmountedimagemask.jpg"}};
  for (int i = 0; i < 7; ++i) {
    drawReflected(p, load(drives[i].picture), load(drives[i].mask), fade, QPoint(20 + i * 76, 140), 128);
    p.drawImage(QRect(36 + i * 76, 250, 32, 32), throughMask(load(drives[i].picture), load(drives[i].mask)));
  }
  // A small device row's tree: a disk, then a middle and a last volume.
  const char* trees[] = {"treetop", "treemid", "treebottom"};
  for (int i = 0; i < 3; ++i) {
    p.drawImage(QPoint(12 + 20, 300 + i * 64),
                throughMask(load(QString(trees[i]) + ".jpg"), load(QString(trees[i]) + "mask.jpg")));
    drawReflected(p, load(i == 0 ? "ExternalImage.jpg" : "iconfolder.jpg"),
                  load(i == 0 ? "ExternalMask.jpg" : "iconfoldermask.jpg"), fade,
                  QPoint(i == 0 ? 28 : 48, 304 + i * 64), 64);
  }

  QImage faint = throughMask(load("iconbase_find.jpg"), load("iconbase_find_mask.jpg"));
  for (int y = 0; y < faint.height(); ++y)
    for (int x = 0; x < faint.width(); ++x) {
      const QRgb c = faint.pixel(x, y);
      faint.setPixel(x, y, qRgba(qRed(c), qGreen(c), qBlue(c), qAlpha(c) * 63 / 255));
    }
  p.drawImage(QRect(140, 310, 128, 128), faint);
  p.drawImage(QRect(296, 350, 48, 48), throughMask(load("buttonhelp.jpg"), load("buttonhelpmask.jpg")));
  p.drawImage(QRect(372, 310, 128, 128), throughMask(load("iconkvl.jpg"), load("iconkvlmask.jpg")));
  p.end();
  const QString path = QDir(dir).filePath("artwork-in-place.png");
  ASSERT_TRUE(sheet.save(path));
  std::printf("pictures in place: %s\n", qPrintable(path));
}
