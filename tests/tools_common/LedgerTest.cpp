#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tools/common/CustomFormat.h"
#include "tools/common/Sigledger.h"

using namespace ledger;

namespace {

const std::string kKey = "Vd3kQ9tLmX2pR7sWc4Hy8JfN1bZ6gTeA";

// The record the format manager writes for a learned JPEG-like format.
const std::string kViewerRecord =
    "filetype:\rname:Viewer jpg\rtype:JPEG\rext:jpg\rmax:2048\rapp:Brackenmoor\r"
    "idtype: idfrom:0 id:FFD8FFE0\r"
    "idlast: idextra:2\r\t\tidto:-1\r\t\tid:FFD9\r\r";

std::string hex(const std::string& bytes) {
  static const char d[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) out += {d[c >> 4], d[c & 15]};
  return out;
}

}  // namespace

TEST(Ledger, SealsAndOpensRecordsWithTheKey) {
  std::string plain = kViewerRecord + "filetype:\rname:Other\rmax:16\rapp:Brackenmoor\ridtype: idfrom:-12 id:0102\r\r";
  auto sealed = SealLedger(plain, kKey);
  ASSERT_TRUE(sealed);
  EXPECT_EQ(sealed->size() % 16, 0u);
  EXPECT_GT(sealed->size(), plain.size());
  EXPECT_EQ(sealed->find("Viewer"), std::string::npos);
  auto again = SealLedger(plain, kKey);
  EXPECT_NE(*sealed, *again) << "every seal draws a fresh IV";

  auto opened = OpenLedger(*sealed, kKey);
  ASSERT_TRUE(opened);
  EXPECT_EQ(*opened, plain);
}

TEST(Ledger, EmptyFileMeansNoRecords) {
  EXPECT_EQ(SealLedger("", kKey), std::string());
  EXPECT_EQ(OpenLedger("", kKey), std::string());
  EXPECT_TRUE(ParseLedgerText("").empty());
}

TEST(Ledger, RefusesBadKeysAndDamagedFiles) {
  auto sealed = *SealLedger(kViewerRecord, kKey);
  EXPECT_FALSE(SealLedger(kViewerRecord, kKey.substr(1)));
  EXPECT_FALSE(OpenLedger(sealed, kKey + "x"));
  EXPECT_FALSE(OpenLedger(sealed.substr(0, sealed.size() - 1), kKey)) << "not whole blocks";
  EXPECT_FALSE(OpenLedger(sealed.substr(0, 16), kKey)) << "IV only";
  // Another key of the right length never gives the text back (padding may
  // pass by chance, so only the content is checked).
  std::string other = kKey;
  other[0] = 'W';
  for (int i = 0; i < 20; ++i) {
    auto wrong = OpenLedger(*SealLedger(kViewerRecord, kKey), other);
    if (wrong) {
      EXPECT_NE(*wrong, kViewerRecord);
    }
  }
}

TEST(Ledger, EnvelopeIsPlainAesCbcWithTheIvInFront) {
  // Another implementation must be able to read the file: decipher it with
  // the openssl command line, given the key bytes and the leading IV.
  if (std::system("command -v openssl >/dev/null 2>&1") != 0) GTEST_SKIP() << "openssl command line not installed";
  auto dir = std::filesystem::temp_directory_path() / ("lq-ledger-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto sealed = *SealLedger(kViewerRecord, kKey);
  std::ofstream(dir / "body", std::ios::binary) << sealed.substr(16);
  std::string cmd = "openssl enc -d -aes-256-cbc -K " + hex(kKey) + " -iv " + hex(sealed.substr(0, 16)) + " -in " +
                    (dir / "body").string() + " -out " + (dir / "plain").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(dir / "plain", std::ios::binary);
  std::string plain((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(plain, kViewerRecord);
  std::filesystem::remove_all(dir);
}

TEST(Ledger, ParsesTheRecordLines) {
  auto formats = ParseLedgerText(kViewerRecord);
  ASSERT_EQ(formats.size(), 1u);
  const auto& f = formats[0];
  EXPECT_EQ(f.name, "Viewer jpg");
  EXPECT_EQ(f.type, "JPEG");
  EXPECT_EQ(f.creator, "");
  EXPECT_EQ(f.ext, "jpg");
  EXPECT_EQ(f.app, "Brackenmoor");
  EXPECT_EQ(f.maxKB, 2048u);
  EXPECT_EQ(f.boundBytes(), 2048u * 1024);
  ASSERT_EQ(f.starts.size(), 1u);
  EXPECT_EQ(f.starts[0], (sig::StartIdentifier{0, {0xFF, 0xD8, 0xFF, 0xE0}}));
  ASSERT_EQ(f.ends.size(), 1u);
  EXPECT_EQ(f.ends[0], (sig::EndIdentifier{2, {0xFF, 0xD9}}));
  EXPECT_EQ(RecordText(f), kViewerRecord) << "writing a parsed record gives it back byte for byte";
}

TEST(Ledger, ParsingIsLenient) {
  struct Case {
    const char* what;
    std::string text;
    size_t formats, starts, ends;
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
    if (c.formats == 0) continue;
    EXPECT_EQ(formats[0].starts.size(), c.starts);
    EXPECT_EQ(formats[0].ends.size(), c.ends);
    if (c.starts) {
      EXPECT_EQ(formats[0].starts[0].offset, c.firstOffset);
    }
  }
  EXPECT_EQ(ParseLedgerText("filetype:\nname:A\nmax:4\nidtype: idfrom:3 id:4142\n")[0].maxKB, 4u);
  EXPECT_FALSE(ParseLedgerText("filetype:\rname:NoIds\rmax:2048\r\r")[0].searchable());
}

TEST(Ledger, LoadsTheFileFromDisk) {
  auto dir = std::filesystem::temp_directory_path() / ("lq-ledgerfile-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto path = (dir / "Sigledger").string();
  std::string error;

  EXPECT_TRUE(LoadLedgerFile(path, kKey, &error).empty()) << "missing file";
  EXPECT_EQ(error, "");
  std::ofstream(path, std::ios::binary).close();
  EXPECT_TRUE(LoadLedgerFile(path, kKey, &error).empty()) << "empty file";
  EXPECT_EQ(error, "");

  std::ofstream(path, std::ios::binary) << *SealLedger(kViewerRecord, kKey);
  auto formats = LoadLedgerFile(path, kKey, &error);
  ASSERT_EQ(formats.size(), 1u);
  EXPECT_EQ(formats[0].name, "Viewer jpg");

  std::ofstream(path, std::ios::binary) << "not a sealed file at all";
  EXPECT_TRUE(LoadLedgerFile(path, kKey, &error).empty());
  EXPECT_NE(error, "");
  std::filesystem::remove_all(dir);
}
