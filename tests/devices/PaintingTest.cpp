// The drive record's painters, drawn into pictures and read back pixel by pixel.
#include "Support.h"

#include <QColor>
#include <QImage>

#include "core/Pictures.h"
#include "devices/DriveTypeValueClass.h"

using namespace devtest;

namespace {

class Painting : public ::testing::Test {
 protected:
  // A new list for each test keeps records of earlier tests out. Skipping here also keeps the test
  // body from running, so the painters are not judged without their pictures.
  void SetUp() override {
    gDriveFunctions::gDrives = std::make_shared<gTypeValueArray>();
    if (!UnMountedImage() || !ExternalMask() || !InternalImage())
      GTEST_SKIP() << "the application's pictures are not in Resources";
  }

  // Apart from name and mounted state the records are identical, so a difference between two
  // drawings comes from one of these. The caller shares the record with the drive list and can
  // still change it afterwards.
  std::shared_ptr<gDriveTypeValueClass> record(const std::string& name, bool mounted) {
    auto drive = std::make_shared<gDriveTypeValueClass>();
    drive->name = String(name);
    drive->SetProperty("Mounted", mounted ? "true" : "false");
    drive->SetProperty("Size", "8000000000");
    drive->SetProperty("Drive Title", "Flash Drive");
    drive->SetProperty("DisplayName", "NO NAME");
    drive->SetProperty("Available", "1024");
    drive->SetProperty("Percentage", "45%");
    // Properties hold strings, so icon and mask are stored as text, the form ReadIcon has to
    // decode.
    drive->SetProperty("IconImage", gDriveFunctions::PictureToText(InternalImage()));
    drive->SetProperty("IconImageMask", gDriveFunctions::PictureToText(InternalMask()));
    gDriveFunctions::Drives().AddItem(drive);
    return drive;
  }

  // The darkest grey level among the pixels of a box (255 when all white).
  static int darkest(const QImage& image, int x, int y, int w, int h) {
    // The box is cut off at the right and bottom edges of the image, and one that lies wholly
    // beyond them gives 255. The left and top must not be negative.
    int level = 255;
    for (int row = y; row < y + h && row < image.height(); ++row)
      for (int column = x; column < x + w && column < image.width(); ++column)
        level = std::min(level, qGray(image.pixel(column, row)));
    return level;
  }

  // Writes pictures for a person to look at, and only when the variable names a folder; no check
  // reads them back.
  static void keep(const QImage& image, const std::string& name) {
    if (const char* folder = std::getenv("LQ_ARTIFACTS_DIR")) {
      std::filesystem::create_directories(folder);
      image.save(QString::fromStdString(std::string(folder) + "/" + name));
    }
  }
};

TEST_F(Painting, LargeRowShowsIconAndTextInTheRecordsColour) {
  auto disk = record("disk1", false);
  auto partition = record("disk1s1", false);
  auto mounted = record("disk1s2", true);
  QImage sheet(420, 3 * 150, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  int row = 0;
  std::vector<int> textLevels;
  // The order matters: textLevels is read by position below, 0 for the disk, 1 for the unmounted
  // and 2 for the mounted partition.
  for (auto& drive : {disk, partition, mounted}) {
    PicturePtr picture = Picture::New(420, 150);
    drive->DrawData(picture->GetGraphics());
    const QImage& image = picture->Image();
    // The boxes follow the row's layout: icon from 8 to 71, an empty strip from 80 to 83, text
    // from 86 on. Moving a column in DrawData means moving its box here.
    EXPECT_LT(darkest(image, 8, 8, 64, 64), 200) << drive->name << ": the icon";
    EXPECT_EQ(darkest(image, 80, 0, 4, 150), 255) << drive->name << ": nothing between icon and text";
    // Smoothed edges of letters are lighter than their ink, so the darkest pixel comes nearest to
    // the text colour.
    textLevels.push_back(darkest(image, 86, 0, 330, 150));
    for (int y = 0; y < 150; ++y)
      for (int x = 0; x < 420; ++x) sheet.setPixel(x, row * 150 + y, image.pixel(x, y));
    ++row;
  }
  keep(sheet, "drive-record-rows.png");
  EXPECT_LT(textLevels[0], 60) << "a whole disk is drawn in black, mounted or not";
  // As a lower limit on the darkest pixel, this means that no pixel of the text is black.
  EXPECT_GE(textLevels[1], 110) << "an unmounted partition in grey";
  EXPECT_LT(textLevels[2], 60) << "a mounted partition in black";
}

TEST_F(Painting, SmallRowsIconsAndFallbackPictureDraw) {
  auto drive = record("disk1s1", true);
  drive->SetProperty("IconImage", "not a picture");  // the stock picture stands in
  PicturePtr fallback, fallbackMask;
  // The record still has a readable mask, but the stock mask is expected: icon and mask are
  // replaced as a pair, so that an icon never gets a mask of another shape.
  drive->ReadIcon(fallback, fallbackMask);
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(fallback->Image().convertToFormat(QImage::Format_RGB32),
            UnMountedImage()->Image().convertToFormat(QImage::Format_RGB32));
  EXPECT_EQ(fallbackMask, ExternalMask());

  QImage sheet(300, 4 * 80, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  // Wrapped to one signature so that one loop can run them. They all draw the record whose icon
  // text cannot be decoded, so the small rows are tried with the stock picture too.
  const std::vector<std::function<void(Graphics&)>> painters = {
      [&](Graphics& g) { drive->DrawDataSmall(g); },
      [&](Graphics& g) { drive->DrawDataSmallDrive(g, true); },
      [&](Graphics& g) { drive->DrawDataSmallVolume(g, 1); },
      [&](Graphics& g) { drive->DrawIcon(10, 10, 48, 48, g); },
  };
  for (size_t i = 0; i < painters.size(); ++i) {
    // Each painter gets a picture of its own, so a dark pixel cannot stem from the one before. The
    // check relies on a new picture starting out light.
    PicturePtr picture = Picture::New(300, 80);
    painters[i](picture->GetGraphics());
    EXPECT_LT(darkest(picture->Image(), 0, 0, 300, 80), 200) << "painter " << i << " drew something";
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 300; ++x) sheet.setPixel(x, static_cast<int>(i) * 80 + y, picture->Image().pixel(x, y));
  }
  keep(sheet, "drive-record-small-rows.png");
}

}  // namespace
