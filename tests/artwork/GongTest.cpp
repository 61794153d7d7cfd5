/*
 * Reads the built gong file byte by byte and checks it at three levels: the header fields agree
 * with the data, the decoded samples start loud and fade, and the sox tool, where installed,
 * reports the same sample rate. Each test loads the file afresh and must confirm at least 24 bytes
 * before it decodes header fields.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>

#include "tests/artwork/ArtworkFixture.h"

using namespace artwork_test;

namespace {

// Needs at + 3 to lie inside the array. The uchar casts matter where char is signed: 0xAC would
// otherwise widen to 0xFFFFFFAC and overwrite the higher bytes.
uint32_t bigEndian32(const QByteArray& b, int at) {
  return (uint32_t(uchar(b[at])) << 24) | (uint32_t(uchar(b[at + 1])) << 16) | (uint32_t(uchar(b[at + 2])) << 8) |
         uint32_t(uchar(b[at + 3]));
}

QByteArray readGong() {
  QFile f(resource("EndGong.au"));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(EndGong, IsASunAudioFileWhoseHeaderDescribesItsData) {
  const QByteArray au = readGong();
  ASSERT_GE(au.size(), 24) << "EndGong.au missing or too short";
  EXPECT_EQ(au.left(4), QByteArray(".snd"));
  const uint32_t offset = bigEndian32(au, 4);
  const uint32_t size = bigEndian32(au, 8);
  const uint32_t encoding = bigEndian32(au, 12);
  const uint32_t rate = bigEndian32(au, 16);
  const uint32_t channels = bigEndian32(au, 20);
  EXPECT_GE(offset, 24u);
  EXPECT_EQ(offset % 8, 0u) << "players expect the data to start on an 8-byte boundary";
  EXPECT_EQ(size, uint32_t(au.size()) - offset);
  EXPECT_EQ(encoding, 3u) << "16-bit linear PCM";
  EXPECT_GE(rate, 8000u);
  EXPECT_LE(rate, 48000u);
  EXPECT_EQ(channels, 1u);
  // Two bytes make a sample, so 88200 bytes at 22050 Hz in one channel last 88200 / 2 / 22050 = 2
  // seconds.
  const double seconds = double(size) / 2 / rate / channels;
  EXPECT_GT(seconds, 1.0);
  EXPECT_LT(seconds, 5.0);
}

TEST(EndGong, SoundsAtOnceAndDiesAway) {
  const QByteArray au = readGong();
  ASSERT_GE(au.size(), 24);
  const uint32_t offset = bigEndian32(au, 4);
  const int count = (au.size() - int(offset)) / 2;
  ASSERT_GT(count, 1000);
  // Joins two big-endian bytes and scales them to -1..1: 0x40 0x00 gives 0.5, and 0x80 0x00 gives
  // -1.0 through the signed cast.
  auto sample = [&](int i) {
    const int at = int(offset) + 2 * i;
    return int16_t((uint16_t(uchar(au[at])) << 8) | uchar(au[at + 1])) / 32768.0;
  };
  // The sum is divided by the number of samples, so ranges of different length compare fairly. The
  // range must not be empty.
  auto energy = [&](int from, int to) {
    double e = 0;
    for (int i = from; i < to; ++i) e += sample(i) * sample(i);
    return e / (to - from);
  };
  double peak = 0;
  for (int i = 0; i < count; ++i) peak = std::max(peak, std::abs(sample(i)));
  EXPECT_GT(peak, 0.5) << "too quiet to notice";
  EXPECT_LT(peak, 0.99) << "clipped";
  const int tenth = count / 10;
  EXPECT_GT(energy(0, tenth), 0.01);
  EXPECT_LT(energy(count - tenth, count), energy(0, tenth) / 20);
  // No click at the end: the last samples are near silence.
  for (int i = count - 16; i < count; ++i) EXPECT_LT(std::abs(sample(i)), 0.01);
}

TEST(EndGong, AnIndependentAudioToolReadsIt) {
  const QString sox = QStandardPaths::findExecutable("sox");
  if (sox.isEmpty()) GTEST_SKIP() << "sox is not installed, so no second reader of the file";
  QProcess info;
  info.start(sox, {"--i", "-r", resource("EndGong.au")});
  ASSERT_TRUE(info.waitForFinished(10000));
  EXPECT_EQ(info.exitCode(), 0) << info.readAllStandardError().toStdString();
  const QByteArray au = readGong();
  ASSERT_GE(au.size(), 24);
  // sox prints the rate as text with a line end; toUInt() gives 0 for anything that is not a
  // number, which cannot match a valid rate.
  EXPECT_EQ(info.readAllStandardOutput().trimmed().toUInt(), bigEndian32(au, 16));
}
