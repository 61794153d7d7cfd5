/*
 * Follows the ledger from sealed bytes to parsed records. SealLedger and OpenLedger turn text into
 * a keyed file and back, ParseLedgerText and SplitLedgerText read that text, and RecordText writes
 * a record again. LoadLedgerFile does the opening and parsing for a file on disk and reports
 * failure through an error string. The tests share one key and one sample record.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tools/common/CustomFormat.h"
#include "tools/common/Sigledger.h"

using namespace ledger;

namespace {

// The key is 32 characters long; one character fewer is refused when sealing, one more when
// opening.
const std::string kKey = "Vd3kQ9tLmX2pR7sWc4Hy8JfN1bZ6gTeA";

// The record the format manager writes for a learned JPEG-like format.
const std::string kViewerRecord =
    "filetype:\rname:Viewer jpg\rtype:JPEG\rext:jpg\rmax:2048\rapp:Brackenmoor\r"
    "idtype: idfrom:0 id:FFD8FFE0\r"
    "idlast: idextra:2\r\t\tidto:-1\r\t\tid:FFD9\r\r";

}  // namespace

TEST(Ledger, SealsAndOpensRecordsWithTheKey) {
  std::string plain =
      kViewerRecord + "filetype:\rname:Caf\xC3\xA9\rmax:16\rapp:Brackenmoor\ridtype: idfrom:-12 id:0102\r\r";
  auto sealed = SealLedger(plain, kKey);
  ASSERT_TRUE(sealed);
  EXPECT_EQ(sealed->substr(0, 4), "SLG1");
  // The cipher text is as long as the plain text. The rest is fixed: 4 bytes of header, 12 of
  // nonce and 16 of tag.
  EXPECT_EQ(sealed->size(), plain.size() + 4 + 12 + 16);
  EXPECT_EQ(sealed->find("Viewer"), std::string::npos);
  auto again = SealLedger(plain, kKey);
  EXPECT_NE(*sealed, *again) << "every seal draws a fresh nonce";

  auto opened = OpenLedger(*sealed, kKey);
  ASSERT_TRUE(opened);
  EXPECT_EQ(*opened, plain);
  // Both seals open to the same text although their bytes differ, since the nonce needed for
  // opening travels in the file.
  EXPECT_EQ(OpenLedger(*again, kKey), plain);
}

TEST(Ledger, EmptyTextIsSealedButAZeroByteFileMeansNoRecords) {
  auto sealed = SealLedger("", kKey);
  ASSERT_TRUE(sealed);
  // Only the fixed 4 + 12 + 16 bytes, with no cipher text between nonce and tag.
  EXPECT_EQ(sealed->size(), 32u);
  EXPECT_EQ(OpenLedger(*sealed, kKey), std::string());
  // An empty string, not nullopt: a file of no bytes counts as a ledger without records, not as a
  // damaged one.
  EXPECT_EQ(OpenLedger("", kKey), std::string());
  EXPECT_TRUE(ParseLedgerText("").empty());
}

// Every change to a sealed file is refused, wherever it falls: the header,
// the nonce, the cipher text, the tag, a cut at any length, an added byte,
// or another key of the right length.
TEST(Ledger, RefusesEveryDamageAndAnotherKey) {
  const std::string sealed = *SealLedger(kViewerRecord, kKey);
  EXPECT_FALSE(SealLedger(kViewerRecord, kKey.substr(1)));
  EXPECT_FALSE(OpenLedger(sealed, kKey + "x"));
  std::string other = kKey;
  // One changed bit keeps the key's length right, so this refusal cannot come from the length
  // check.
  other[31] ^= 1;
  EXPECT_FALSE(OpenLedger(sealed, other));

  for (size_t at = 0; at < sealed.size(); ++at) {
    std::string damaged = sealed;
    // XOR with a value other than zero changes the byte whatever it was, so no round of the loop
    // tests an undamaged file.
    damaged[at] ^= 0x20;
    EXPECT_FALSE(OpenLedger(damaged, kKey)) << "byte " << at << " changed";
  }
  // Starts at 1 because a cut to length 0 gives the empty file, which opens as no records.
  for (size_t length = 1; length < sealed.size(); ++length)
    EXPECT_FALSE(OpenLedger(sealed.substr(0, length), kKey)) << "cut to " << length;
  EXPECT_FALSE(OpenLedger(sealed + '\0', kKey)) << "a byte added";
}

TEST(Ledger, ParsesTheRecordLines) {
  auto formats = ParseLedgerText(kViewerRecord);
  ASSERT_EQ(formats.size(), 1u);
  const auto& f = formats[0];
  EXPECT_EQ(f.name, "Viewer jpg");
  EXPECT_EQ(f.type, "JPEG");
  // The record has no creator line, and a missing field reads as empty text.
  EXPECT_EQ(f.creator, "");
  EXPECT_EQ(f.ext, "jpg");
  EXPECT_EQ(f.app, "Brackenmoor");
  EXPECT_EQ(f.maxKB, 2048u);
  // The max line counts units of 1024 bytes, so 2048 gives a bound of 2097152 bytes.
  EXPECT_EQ(f.boundBytes(), 2048u * 1024);
  ASSERT_EQ(f.starts.size(), 1u);
  EXPECT_EQ(f.starts[0], (sig::StartIdentifier{0, {0xFF, 0xD8, 0xFF, 0xE0}}));
  ASSERT_EQ(f.ends.size(), 1u);
  // The idlast line and the two indented lines after it make up one end identifier: idextra gives
  // the 2, id gives the bytes.
  EXPECT_EQ(f.ends[0], (sig::EndIdentifier{2, {0xFF, 0xD9}}));
  EXPECT_EQ(RecordText(f), kViewerRecord) << "writing a parsed record gives it back byte for byte";
}

TEST(Ledger, ParsingIsLenient) {
  struct Case {
    const char* what;
    std::string text;
    size_t formats, starts, ends;
    // Tells which start identifier survived: in the bad bytes case the one at 0 is dropped and the
    // one at 8 becomes the first.
    int32_t firstOffset;
  };
  const Case cases[] = {
      {"LF line ends", "filetype:\nname:A\nmax:4\nidtype: idfrom:3 id:4142\n\n", 1, 1, 0, 3},
      {"CRLF line ends", "filetype:\r\nname:A\r\nidtype: idfrom:3 id:4142\r\n\r\n", 1, 1, 0, 3},
      {"NUL fill after the last block", kViewerRecord + std::string(5, '\0'), 1, 1, 1, 0},
      {"text before the first record is ignored", "junk" + kViewerRecord, 1, 1, 1, 0},
      {"negative offset", "filetype:\rname:N\ridtype: idfrom:-12 id:AB\r\r", 1, 1, 0, -12},
      {"bad bytes text drops the identifier",
       "filetype:\rname:B\ridtype: idfrom:0 id:XYZ\ridtype: idfrom:8 id:0A0B\r\r", 1, 1, 0, 8},
      {"end identifier without its id line",
       "filetype:\rname:E\ridtype: idfrom:0 id:01\ridlast: idextra:1\r\t\tidto:-1\r\r", 1, 1, 0, 0},
      {"two records", kViewerRecord + kViewerRecord, 2, 1, 1, 0},
      {"no separator at all", "garbage without records", 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto formats = ParseLedgerText(c.text);
    ASSERT_EQ(formats.size(), c.formats);
    // With no records expected there is no formats[0] to look into.
    if (c.formats == 0) continue;
    EXPECT_EQ(formats[0].starts.size(), c.starts);
    EXPECT_EQ(formats[0].ends.size(), c.ends);
    if (c.starts) {
      EXPECT_EQ(formats[0].starts[0].offset, c.firstOffset);
    }
  }
  // The text stops without the blank line that closes a block, and the record is still returned.
  EXPECT_EQ(ParseLedgerText("filetype:\nname:A\nmax:4\nidtype: idfrom:3 id:4142\n")[0].maxKB, 4u);
  // A record without identifiers is kept by the parser but is not searchable.
  EXPECT_FALSE(ParseLedgerText("filetype:\rname:NoIds\rmax:2048\r\r")[0].searchable());
  std::string leading;
  using namespace std::string_literals;
  // The s suffix keeps the NUL and what follows it in the string. The split then drops that NUL,
  // turns LF into CR, and hands the text before the first record to leading.
  auto entries = SplitLedgerText("junk\nfiletype:\nname:A\0B\nmax:4\n"s, &leading);
  EXPECT_EQ(leading, "junk\r");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "AB");
  EXPECT_EQ(entries[0].body, "max:4\r");
}

TEST(Ledger, LoadsTheFileFromDisk) {
  // The process id in the folder name keeps test processes running at the same time apart.
  auto dir = std::filesystem::temp_directory_path() / ("lq-ledgerfile-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto path = (dir / "Sigledger").string();
  std::string error;

  EXPECT_TRUE(LoadLedgerFile(path, kKey, &error).empty()) << "missing file";
  EXPECT_EQ(error, "");
  std::ofstream(path, std::ios::binary).close();
  EXPECT_TRUE(LoadLedgerFile(path, kKey, &error).empty()) << "empty file";
  EXPECT_EQ(error, "");

  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // LoadLedgerFile reads it.
  std::ofstream(path, std::ios::binary) << *SealLedger(kViewerRecord, kKey);
  auto formats = LoadLedgerFile(path, kKey, &error);
  ASSERT_EQ(formats.size(), 1u);
  EXPECT_EQ(formats[0].name, "Viewer jpg");

  std::ofstream(path, std::ios::binary) << "not a sealed file at all";
  // The list is empty here just as for a missing or empty file; only the error text tells damage
  // from having no records.
  EXPECT_TRUE(LoadLedgerFile(path, kKey, &error).empty());
  EXPECT_NE(error.find("damaged"), std::string::npos) << error;
  std::filesystem::remove_all(dir);
}
