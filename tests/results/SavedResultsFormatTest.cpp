// The results file: its byte layout, reading it back in pieces, and what
// makes a file damaged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/StringRoutines.h"
#include "results/SavedResultsFormat.h"
#include "tests/results/SavedResultsFixture.h"

namespace {

using gKestrelmoorGlobals1::Prefs_MakeLine;

using namespace std::string_literals;

using savedresultstest::kFixture;

// The numbers match the fixture's bytes: 66051 is 0x010203 and 12345 is 0x3039, each stored in
// eight bytes.
const SavedRecord kFixtureRecord{"jpg", "JPEG", 66051, 12345, "/dev/rdisk2"};

bool Same(const SavedRecord& a, const SavedRecord& b) {
  return a.extension.equalsExactly(b.extension) && a.type.equalsExactly(b.type) && a.start == b.start &&
         a.length == b.length && a.source.equalsExactly(b.source);
}

// Builds one record from raw bytes: key length, key, value length, value, as in the fixture.
// Values holding zero bytes must come in as sized strings, hence the s suffix on such literals.
std::string Line(const std::string& key, const std::string& value) {
  return Prefs_MakeLine(String::FromBytes(key), String::FromBytes(value)).bytes();
}

// Reads the bytes fed in pieces of `piece` bytes; the reader after Finish.
struct Read {
  SavedResultsReader reader;
  bool sound = false;
  // The reader is told the total size before any byte arrives. Feeding stops at the first refusal,
  // yet Finish is still called, so a damaged file must come out unsound there too.
  Read(const std::string& bytes, size_t piece = 4096) : reader(bytes.size()) {
    for (size_t at = 0; at < bytes.size(); at += piece)
      if (!reader.Feed(std::string_view(bytes).substr(at, piece))) break;
    sound = reader.Finish();
  }
};

TEST(SavedResultsFormat, OneFileIsTheFixtureByteForByteAndReadsBackInAnyPieces) {
  std::string written;
  SavedResults::AppendRecord(written, kFixtureRecord);
  // Five records of 26, 22, 27, 28 and 31 bytes make 134; a fixture literal that lost its zero
  // bytes would fail here first.
  ASSERT_EQ(kFixture.size(), 134u);
  EXPECT_EQ(written, kFixture);

  // Single bytes split every length field and value, 3 and 7 drift across the field borders, and
  // 134 hands over the whole file at once.
  for (size_t piece : {1u, 3u, 7u, 134u}) {
    Read read(kFixture, piece);
    ASSERT_TRUE(read.sound) << "pieces of " << piece;
    ASSERT_EQ(read.reader.Count(), 1u);
    EXPECT_TRUE(Same(read.reader.Record(0), kFixtureRecord));
    EXPECT_FALSE(read.reader.Device().has_value());
  }
}

TEST(SavedResultsFormat, TenThousandFilesAndTheDeviceComeBackAsWritten) {
  const SavedDevice device{1ull << 40, "WD-12345", "Backup Disk", "/images/backup disk.img"};
  std::vector<SavedRecord> records;
  std::string file = SavedResults::DeviceRecord(device).bytes();
  for (uint64_t i = 0; i < 10000; ++i) {
    // From i = 1 on the starts no longer fit 32 bits: 4096 + (1 << 33) is 8589938688. The lengths
    // are past 32 bits from the first record.
    records.push_back({i % 3 ? "jpg" : "none", i % 2 ? "JPEG" : "Portable Document Format", i * 4096 + (i << 33),
                       0xFFFFFFFFFFull + i, "/dev/rdisk" + std::to_string(i % 4)});
    SavedResults::AppendRecord(file, records.back());
  }
  Read read(file, 4093);
  ASSERT_TRUE(read.sound);
  ASSERT_EQ(read.reader.Count(), records.size());
  for (size_t i = 0; i < records.size(); ++i) ASSERT_TRUE(Same(read.reader.Record(i), records[i])) << i;
  ASSERT_TRUE(read.reader.Device().has_value());
  EXPECT_EQ(read.reader.Device()->size, device.size);
  EXPECT_TRUE(read.reader.Device()->serial.equalsExactly(device.serial));
  EXPECT_TRUE(read.reader.Device()->title.equalsExactly(device.title));
  EXPECT_TRUE(read.reader.Device()->backing.equalsExactly(device.backing));
  // The device record is a known one and must not be counted as skipped.
  EXPECT_EQ(read.reader.SkippedRecords(), 0u);
}

TEST(SavedResultsFormat, ReadingRulesOfTheFormat) {
  // Unknown keys are skipped; keys match in any case; the values read last
  // carry over to the next file (empty and 0 before any); a later value
  // replaces an earlier one; records after the last source are dropped.
  const std::string file = Line("comment", "written by hand") + Line("ARRAY_SOURCE", "first") +
                           Line("array_type", "GIF") + Line("array_type", "PNG") +
                           Line("Array_Start", "\x01\x00\x00\x00"s) + Line("array_extension", "png") +
                           Line("array_source", "second") + Line("array_length", "\x02\x00"s) +
                           Line("array_source", "third") + Line("array_extension", "cut") + Line("", "");
  Read read(file, 5);
  ASSERT_TRUE(read.sound);
  ASSERT_EQ(read.reader.Count(), 3u);
  // Each source closes a file with the values held so far. "first" comes before any other value,
  // so it gets empties and zeros; "second" has the later type PNG but still length 0, as the
  // length follows it; "third" adds 0x0200 and inherits the rest.
  EXPECT_TRUE(Same(read.reader.Record(0), SavedRecord{"", "", 0, 0, "first"}));
  EXPECT_TRUE(Same(read.reader.Record(1), SavedRecord{"png", "PNG", 0x01000000, 0, "second"}));
  EXPECT_TRUE(Same(read.reader.Record(2), SavedRecord{"png", "PNG", 0x01000000, 0x0200, "third"}));
  // The two skipped are "comment" and the record with the empty key; the dangling "cut" extension
  // has a known key and is not counted.
  EXPECT_EQ(read.reader.SkippedRecords(), 2u);
}

TEST(SavedResultsFormat, NumbersOfOneTwoFourAndEightBytesAreBigEndianAndOtherSizesZero) {
  struct Case {
    std::string bytes;
    uint64_t value;
  } cases[] = {
      {"\x7f", 0x7f},
      {"\x01\x02", 0x0102},
      {"\xff\xff\xff\xfe", 0xfffffffe},
      {"\x80\0\0\0\0\0\0\x01"s, 0x8000000000000001},
      {"", 0},
      {"\x01\x02\x03", 0},
      {"\x01\x02\x03\x04\x05", 0},
      {"\x01\x02\x03\x04\x05\x06\x07", 0},
      {"\x01\x02\x03\x04\x05\x06\x07\x08\x09", 0},
  };
  for (const Case& c : cases) {
    Read read(Line("array_start", c.bytes) + Line("array_length", c.bytes) + Line("array_source", "s"));
    // A number of an unsupported width reads as 0 without making the file damaged.
    ASSERT_TRUE(read.sound);
    ASSERT_EQ(read.reader.Count(), 1u);
    EXPECT_EQ(read.reader.Record(0).start, c.value) << c.bytes.size() << " bytes";
    EXPECT_EQ(read.reader.Record(0).length, c.value) << c.bytes.size() << " bytes";
  }
}

TEST(SavedResultsFormat, DamagedAndTruncatedFilesAreRefusedWhole) {
  // Two good files back to back, so the cuts below fall in the second one: a sound first record
  // must not save the rest.
  const std::string two = kFixture + kFixture;
  std::string device = SavedResults::DeviceRecord({4096, "S", "T", ""}).bytes();
  // The offset passes the outer key length, the 15-byte key, the outer value length and three
  // bytes of the inner length. The outer lengths stay right, so the damage shows just when the
  // inner records are read: a key of 127 bytes does not fit.
  device[4 + 15 + 4 + 3] = 0x7f;  // the low byte of the inner "size" key's length
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cut inside the first length field", two.substr(0, 134 + 2)},
      {"cut inside a key", two.substr(0, 134 + 10)},
      {"cut inside a value", two.substr(0, 268 - 3)},
      {"a key length past the end", "\x7f\xff\xff\xff"s + kFixture},
      {"a value length past the end", "\0\0\0\x01x\xff\xff\xff\xff"s + kFixture},
      {"a value length one byte too long", "\0\0\0\x01x\0\0\0\x02y"s},
      {"a device record whose inner records do not fit it", device + kFixture},
  };
  for (const Case& c : cases) {
    Read read(c.bytes, 16);
    // Whether Feed or Finish notices the damage, both the result and the flag must report it.
    EXPECT_FALSE(read.sound) << c.what;
    EXPECT_TRUE(read.reader.Damaged()) << c.what;
  }
}

TEST(SavedResultsFormat, AHugeLengthIsDamageAtOnceNotAWaitForBytes) {
  // A 2 GiB key in a file of 12 bytes: known from the first four.
  SavedResultsReader reader(12);
  // The length field reads 0x80000000, far more than the 8 bytes left, so Feed itself must refuse
  // without waiting for Finish.
  EXPECT_FALSE(reader.Feed("\x80\0\0\0"s));
  EXPECT_TRUE(reader.Damaged());
}

TEST(SavedResultsFormat, AFileThatChangesSizeWhileReadIsDamaged) {
  // Told 133 bytes but fed 134, the reader refuses in Feed. Told 268 and fed 134, it has seen
  // nothing but complete records, so the shortage comes out in Finish.
  SavedResultsReader longer(kFixture.size() - 1);
  EXPECT_FALSE(longer.Feed(kFixture));
  SavedResultsReader shorter(kFixture.size() + 134);
  EXPECT_TRUE(shorter.Feed(kFixture));
  EXPECT_FALSE(shorter.Finish());
}

TEST(SavedResultsFormat, AnEmptyFileIsSoundAndHoldsNothing) {
  // Feed is never called here; zero bytes read of zero promised is a complete file, not a
  // truncated one.
  Read read("");
  EXPECT_TRUE(read.sound);
  EXPECT_EQ(read.reader.Count(), 0u);
}

}  // namespace
