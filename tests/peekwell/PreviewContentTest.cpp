// What the preview makes of a file, on Qt's offscreen platform: the choice
// of view, the text and hex forms, and hostile pictures refused within the
// memory limit.
#include <gtest/gtest.h>

#include <QImageReader>

#include "PreviewFixtures.h"
#include "tests/support/QtApplication.h"
#include "tests/support/TempFolder.h"
#include "tools/peekwell/HexDump.h"
#include "tools/peekwell/PreviewContent.h"
#include "tools/peekwell/TextDecoding.h"

namespace {

using Kind = PreviewContent::Kind;
namespace fx = previewfixtures;

TEST(HexDump, SixteenBytesALineWithOffsetsAndPrintableBytes) {
  const QByteArray bytes = QByteArray("Hello, quay!\x00\x01\xFF\x7F", 16) + QByteArray("tail");
  EXPECT_EQ(HexDump(bytes).toStdString(),
            "00000000  48 65 6c 6c 6f 2c 20 71  75 61 79 21 00 01 ff 7f |Hello, quay!....|\n"
            "00000010  74 61 69 6c                                      |tail|\n");
  EXPECT_EQ(HexDump(QByteArray()), QString());
}

TEST(TextDecoding, TheGuessedEncodingAndByteOrderMarks) {
  struct Case {
    const char* what;
    QByteArray bytes;
    const char* encoding;
    QString text;
  } const cases[] = {
      {"UTF-8", "Caf\xC3\xA9", "utf-8", QStringLiteral("Caf\u00E9")},
      {"ASCII", "quay", "us-ascii", QStringLiteral("quay")},
      {"Latin-1", "Caf\xE9", "iso-8859-1", QStringLiteral("Caf\u00E9")},
      {"unknown 8-bit", "Caf\xE9 \x80", "unknown-8bit", QStringLiteral("Caf\u00E9 \u0080")},
      {"UTF-16 with its mark", QByteArray("\xFF\xFEq\0u\0a\0y\0", 10), "binary", QStringLiteral("quay")},
      {"UTF-8 cut in a character", "Caf\xC3", "utf-8", QStringLiteral("Caf\u00C3")},
      {"UTF-8 mark over a wrong guess", "\xEF\xBB\xBF\xC3\xA9", "iso-8859-1", QStringLiteral("\u00E9")},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeText(c.bytes, QString::fromLatin1(c.encoding)), c.text) << c.what;
}

class LoadPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::EnsureTestApplication(); }
  QString file(const std::string& name, const QByteArray& bytes) {
    fx::Write(folder_ / name, bytes);
    return QString::fromStdString(folder_ / name);
  }
  testsupport::TempFolder folder_{"lq peekwell"};
};

TEST_F(LoadPreviewTest, EachKindOfFileGetsItsView) {
  const PreviewContent jpeg = LoadPreview(file("photo.jpg", fx::Jpeg()));
  EXPECT_EQ(jpeg.kind, Kind::Picture);
  EXPECT_EQ(jpeg.image.size(), QSize(480, 320));
  EXPECT_EQ(jpeg.fileKind.mimeType, QStringLiteral("image/jpeg"));
  EXPECT_TRUE(jpeg.title.startsWith(QStringLiteral("photo.jpg \u2014 "))) << jpeg.title.toStdString();

  const PreviewContent pdf = LoadPreview(file("report.pdf", fx::Pdf()));
  EXPECT_EQ(pdf.kind, Kind::PdfPage);
  EXPECT_EQ(pdf.image.height(), PreviewLimits::kPdfPageHeight);
  EXPECT_TRUE(pdf.note.isEmpty());

  const PreviewContent text = LoadPreview(file("log.txt", fx::Utf8Text()));
  EXPECT_EQ(text.kind, Kind::Text);
  EXPECT_TRUE(text.text.contains(QStringLiteral("Caf\u00E9 au lait"))) << text.text.toStdString();
  EXPECT_TRUE(text.title.contains(QStringLiteral("UTF-8"))) << text.title.toStdString();

  // The extension says picture, the contents say otherwise: contents win.
  const PreviewContent binary = LoadPreview(file("not a picture.jpg", fx::UnknownBinary()));
  EXPECT_EQ(binary.kind, Kind::Hex);
  EXPECT_TRUE(binary.text.startsWith(QStringLiteral("00000000  00 01 "))) << binary.text.left(40).toStdString();
  EXPECT_EQ(binary.text.count(QLatin1Char('\n')), 2048 / 16);
  EXPECT_TRUE(binary.note.isEmpty());

  const PreviewContent big = LoadPreview(file("big.bin", fx::UnknownBinary(200 * 1024)));
  EXPECT_EQ(big.kind, Kind::Hex);
  EXPECT_EQ(big.text.count(QLatin1Char('\n')), PreviewLimits::kHexBytes / 16);
  EXPECT_EQ(big.note, QStringLiteral("The first 64.0 kB are shown."));

  const PreviewContent gone = LoadPreview(QString::fromStdString(folder_ / "missing"));
  EXPECT_EQ(gone.kind, Kind::Nothing);
  EXPECT_FALSE(gone.note.isEmpty());
}

// A damaged PDF shows its bytes with a note; the sanitizer build ignores the
// memory the PDF library keeps for it.
TEST_F(LoadPreviewTest, ADamagedPdfShowsItsBytesWithANote) {
  const PreviewContent pdf = LoadPreview(file("damaged.pdf", fx::DamagedPdf()));
  EXPECT_EQ(pdf.fileKind.mimeType, QStringLiteral("application/pdf"));
  EXPECT_EQ(pdf.kind, Kind::Hex);
  EXPECT_TRUE(pdf.text.startsWith(QStringLiteral("00000000  25 50 44 46 "))) << pdf.text.left(40).toStdString();
  EXPECT_EQ(pdf.note, QStringLiteral("The PDF document cannot be read."));
}

// Damaged and hostile pictures: shown as far as they read or refused with a
// note, never decoded into more memory than the picture limit.
TEST_F(LoadPreviewTest, DamagedAndHostilePicturesAreRefusedOrShownInPart) {
  const PreviewContent cut = LoadPreview(file("cut.png", fx::TruncatedPng()));
  EXPECT_TRUE(cut.kind == Kind::Picture || (cut.kind == Kind::Hex && !cut.note.isEmpty()))
      << KindName(cut.kind) << " " << cut.note.toStdString();

  const PreviewContent png = LoadPreview(file("huge.png", fx::PngClaiming(60000, 60000)));
  EXPECT_EQ(png.kind, Kind::Hex);
  EXPECT_EQ(png.note, QStringLiteral("This picture is too large to show (60000 \u00D7 60000 pixels)."));

  const PreviewContent jpeg = LoadPreview(file("huge.jpg", fx::JpegClaiming(60000, 60000)));
  EXPECT_EQ(jpeg.kind, Kind::Hex);
  EXPECT_EQ(jpeg.note, QStringLiteral("This picture is too large to show (60000 \u00D7 60000 pixels)."));

  // A part that claims more than the file holds is not handed to the PNG
  // library, which would allocate the claimed length first.
  const PreviewContent lying = LoadPreview(file("lying.png", fx::PngWithLyingText()));
  EXPECT_EQ(lying.kind, Kind::Hex);
  EXPECT_EQ(
      lying.note,
      QStringLiteral("This picture is damaged: its tEXt part claims 1,936,027,914 bytes, more than the file holds."));

  // A large JPEG that fits when decoded smaller is shown smaller.
  const PreviewContent tall = LoadPreview(file("tall.jpg", fx::JpegClaiming(3000, 12000)));
  ASSERT_EQ(tall.kind, Kind::Picture) << tall.note.toStdString();
  EXPECT_LE(tall.image.height(), PreviewLimits::kLargestSide);
}

}  // namespace
