#include <gtest/gtest.h>

#include <latch>
#include <set>
#include <thread>

#include "base/ByteOrder.h"
#include "tests/tools_delvescan/ScanSupport.h"
#include "tools/delvescan/formats/Checksums.h"
#include "tools/delvescan/samples/Samples.h"

namespace delvescan {
namespace {

using testing::Report;
using testing::Scan;

// Each kind between two stretches of random data, at an odd offset and at a
// block boundary, small and large: found once, with its exact start, length
// and kind.
TEST(Formats, EveryKindIsFoundWithItsExactExtent) {
  for (const std::string& kind : samples::Kinds()) {
    for (size_t size : {3000u, 300000u}) {
      for (uint64_t lead : {1021u, 4096u}) {
        samples::Rng rng(size * 7 + lead);
        std::string file = samples::Make(kind, size, rng);
        std::string image = samples::Noise(lead, rng) + file + samples::Noise(5000, rng);
        MemorySource src(image);
        auto found = Scan(src, true);
        std::vector<Report> want{{lead, file.size(), samples::ReportedKind(kind), ""}};
        for (auto& r : found) r.name.clear(), r.estimated = false;  // OnlyCheckedEndsAreExact covers the flag
        EXPECT_EQ(found, want) << kind << " of " << size << " bytes after " << lead;
      }
    }
  }
}

// A length is exact only where the file's own structure was checked up to
// it (a footer, a checksum, a walk of its parts that lands there); where only
// a header states it, it is an estimate, and the scan looks inside for more.
TEST(Formats, OnlyCheckedEndsAreExact) {
  struct Case {
    const char* sample;
    size_t size;
    bool estimated;
  };
  const Case cases[] = {
      {"jpeg", 300000, false},    {"png", 300000, false}, {"zip", 300000, false}, {"7z", 300000, false},
      {"tar", 300000, false},     {"pdf", 300000, false}, {"elf", 300000, false}, {"o", 300000, false},
      {"avi", 300000, false},  // its index chunk, after the frames, ends it
      {"wav", 3000, false},    // its last chunk is small enough to vouch for
      {"wav", 300000, true},   // ... and here too large
      {"avi/avix", 300000, true}, {"webp", 300000, true}, {"mp4", 300000, true},  {"mkv", 300000, true},
      {"bmp", 3000, true},        {"psd", 3000, true},    {"sqlite", 9000, true}, {"core", 3000, true},
      {"tiff", 3000, true},       {"doc", 30000, true},
  };
  for (const auto& c : cases) {
    samples::Rng rng(21);
    std::string file = samples::Make(c.sample, c.size, rng);
    MemorySource src(samples::Noise(600, rng) + file + samples::Noise(3000, rng));
    auto found = Scan(src, true);
    ASSERT_FALSE(found.empty()) << c.sample;
    EXPECT_EQ(found[0].length, file.size()) << c.sample;
    EXPECT_EQ(found[0].estimated, c.estimated) << c.sample << " of " << c.size << " bytes";
  }
}

// A fragmented file: its first piece, then whole files that took the
// clusters after it, then the rest of it elsewhere. Its header (or, for a
// PDF, its footer) still declares a span that covers the whole files: they are
// found with their exact extents, and the fragmented file is an estimate.
TEST(Formats, WholeFilesInsideAFragmentedFilesSpanAreFound) {
  for (const char* kind : {"wav", "bmp", "psd", "sqlite", "pdf", "avi", "mp4", "mkv", "doc"}) {
    samples::Rng rng(17);
    std::string outer = samples::Make(kind, 200000, rng);
    std::string jpeg = samples::Make("jpeg", 20000, rng), png = samples::Make("png", 9000, rng);
    const uint64_t piece = 8192;
    std::string image = samples::Noise(512, rng) + outer.substr(0, piece) + jpeg + png + outer.substr(piece) +
                        samples::Noise(4096, rng);
    MemorySource src(image);
    auto found = Scan(src, true);
    const uint64_t at = 512 + piece;
    std::vector<Report> whole;
    for (auto r : found) {
      if (r.start == 512) {
        EXPECT_TRUE(r.estimated) << kind << ": " << r;
      } else {
        r.name.clear();
        whole.push_back(r);
      }
    }
    EXPECT_EQ(whole, (std::vector<Report>{{at, jpeg.size(), "jpeg", ""}, {at + jpeg.size(), png.size(), "png", ""}}))
        << kind;
  }
}

// A file cut short whose end is a footer or the end of its structure is not
// reported whole: either not at all (its end never comes), or, for streams
// that are useful in part, as an estimate that stops where the file was cut.
TEST(Formats, FilesCutShortAreNotReported) {
  for (const std::string kind : {"jpeg", "png", "gif", "pdf", "zip", "docx", "gz", "7z", "rtf", "ogg", "flac", "rar"}) {
    samples::Rng rng(99);
    std::string file = samples::Make(kind, 20000, rng);
    const size_t cut = file.size() / 2;
    std::string image = samples::Noise(512, rng) + file.substr(0, cut) + samples::Noise(40000, rng);
    MemorySource src(image);
    for (const auto& r : Scan(src, true)) {
      EXPECT_TRUE(r.estimated) << kind << ": " << r;
      EXPECT_LE(r.start + r.length, 512 + cut) << kind << ": " << r;
    }
  }
}

// Headers that only look right at first sight are rejected.
TEST(Formats, ImpossibleHeadersAreRejected) {
  samples::Rng rng(5);
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string png = samples::Make("png", 2000, rng);
  std::string badPngCrc = png;
  badPngCrc[29] ^= 1;  // IHDR CRC
  std::string bmp = samples::Make("bmp", 2000, rng);
  std::string badBmp = bmp;
  badBmp[26] = 2;  // two planes
  std::string sqlite = samples::Make("sqlite", 9000, rng);
  std::string staleSqlite = sqlite;
  staleSqlite[27] = 9;  // change counter no longer matches: the page count is stale
  std::string sevenZip = samples::Make("7z", 2000, rng);
  std::string bad7z = sevenZip;
  bad7z[12] ^= 0x40;  // start header CRC fails
  std::string jpeg = samples::Make("jpeg", 3000, rng);
  std::string jpegNoFrame = jpeg;
  jpegNoFrame[2 + 18 + 69] = 0x01;  // SOF marker replaced
  const Case cases[] = {
      {"png with a bad IHDR CRC", badPngCrc},
      {"bmp with two planes", badBmp},
      {"sqlite with a stale page count", staleSqlite},
      {"7z with a bad start header CRC", bad7z},
      {"jpeg without a frame header", jpegNoFrame},
      {"RIFF of an unknown form", std::string("RIFF\x10\0\0\0ABCDxxxxxxxxxxxx", 24)},
      {"html that is not text", "<html>" + std::string(100, '\0')},
      {"ftyp box without content", std::string("\0\0\0\x18"
                                               "ftypisom\0\0\x02\0isommp41",
                                               24)},
  };
  for (const auto& c : cases) {
    MemorySource src(samples::Noise(100, rng) + c.bytes + samples::Noise(30000, rng));
    EXPECT_TRUE(Scan(src, true).empty()) << c.what;
  }
}

// The kinds of a family are told apart by what is inside.
TEST(Formats, KindsInsideAFamilyAreToldApart) {
  const std::pair<const char*, const char*> cases[] = {{"docx", "Word Document"},
                                                       {"xlsx", "Excel Workbook"},
                                                       {"odt", "OpenDocument Text"},
                                                       {"jar", "Java Archive"},
                                                       {"doc", "Word 97-2003 Document"},
                                                       {"xls", "Excel 97-2003 Workbook"},
                                                       {"mov", "QuickTime Movie"},
                                                       {"heic", "HEIF Image"},
                                                       {"webm", "WebM Video"},
                                                       {"svg", "SVG Image"},
                                                       {"webp", "WebP Image"}};
  for (const auto& [kind, name] : cases) {
    samples::Rng rng(11);
    MemorySource src(samples::Make(kind, 5000, rng));
    auto found = Scan(src, true);
    ASSERT_EQ(found.size(), 1u) << kind;
    EXPECT_EQ(found[0].name, name);
  }
}

// A JPEG with a thumbnail inside is one file, and a PDF with an incremental
// update ends at its last %%EOF; nested elements of the root's name do not
// end an XML page early.
TEST(Formats, FilesInsideFilesDoNotCutTheOuterShort) {
  for (const char* kind : {"jpeg/exif", "pdf/updated", "xml", "svg"}) {
    samples::Rng rng(3);
    std::string file = samples::Make(kind, 8000, rng);
    MemorySource src(file + samples::Noise(4096, rng));
    auto found = Scan(src, true);
    ASSERT_EQ(found.size(), 1u) << kind << ": " << ::testing::PrintToString(found);
    EXPECT_EQ(found[0].length, file.size()) << kind;
  }
}

// Damaged files (bytes flipped, cut anywhere) never crash a check, never
// hang it, and never give a file that runs past the device.
TEST(Formats, DamagedFilesStayInsideTheDevice) {
  samples::Rng rng(404);
  for (const std::string& kind : samples::Kinds()) {
    std::string file = samples::Make(kind, 6000, rng);
    for (int round = 0; round < 40; ++round) {
      std::string damaged = file;
      int flips = 1 + static_cast<int>(rng() % 8);
      const size_t span =
          round % 4 < 2 ? std::min<size_t>(damaged.size(), 600) : damaged.size();  // headers, or anywhere
      for (int i = 0; i < flips; ++i) damaged[rng() % span] ^= static_cast<char>(1 + rng() % 255);
      if (round % 2) damaged.resize(rng() % damaged.size());
      MemorySource src(samples::Noise(rng() % 700, rng) + damaged);
      for (const auto& r : Scan(src, true)) EXPECT_LE(r.start + r.length, src.size()) << kind << " " << r;
    }
  }
}

// A FLAC stream's last frame ends where its CRC-16 holds, and a CRC next to
// a zero byte holds one byte off as well: a stream followed by slack zeros
// and a stream whose CRC ends in a zero byte (followed by other data) both
// keep their exact length.
TEST(Formats, FlacEndsAtItsOwnCrcBesideZeroBytes) {
  int lowZero = 0;
  for (uint64_t seed = 0; seed < 3000 && lowZero < 3; ++seed) {
    samples::Rng rng(seed);
    std::string file = samples::Make("flac", 6000, rng);
    if (file.back() != '\0') continue;
    ++lowZero;
    MemorySource src(samples::Noise(100, rng) + file + "\x55" + samples::Noise(3000, rng));
    auto found = Scan(src, true);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].length, file.size()) << "seed " << seed;
  }
  EXPECT_EQ(lowZero, 3) << "no stream with a CRC ending in zero among the seeds tried";
  for (uint64_t seed = 0; seed < 20; ++seed) {
    samples::Rng rng(seed);
    std::string file = samples::Make("flac", 6000, rng);
    // A zero CRC byte followed by zeros cannot be told from slack; it is the
    // one case that comes out a byte short.
    if (file.back() == '\0') continue;
    MemorySource src(samples::Noise(100, rng) + file + std::string(4096, '\0'));
    auto found = Scan(src, true);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].length, file.size()) << "seed " << seed;
  }
}

// A mono 16-bit stream of one frame of `count` samples, whose subframe is
// `subframe` followed by noise; the two bytes at `chanceAt` of the frame (if
// any) are set to the CRC-16 of the frame before them, as a real stream's
// sample bytes now and then happen to be.
std::string OneFrameFlac(uint32_t count, uint8_t subframe, size_t chanceAt, samples::Rng& rng) {
  std::string out = "fLaC";
  out += '\x80';
  base::AppendBe(out, 34, 3);
  base::AppendBe(out, count, 2);
  base::AppendBe(out, count, 2);
  base::AppendBe(out, 0, 6);
  base::AppendBe(out, (uint64_t(44100) << 44) | (uint64_t(15) << 36) | count, 8);
  out.append(16, '\0');
  std::string frame = "\xFF\xF8\x79\x08";
  frame += '\0';
  base::AppendBe(frame, count - 1, 2);
  frame += static_cast<char>(Crc8(frame.data(), frame.size()));
  frame += static_cast<char>(subframe);
  frame += samples::Noise(2 * count, rng);
  if (chanceAt) {
    frame[chanceAt + 2] |= 1;  // no zero byte after it: the CRC is not read one byte late
    base::WriteBe(frame.data() + chanceAt, Crc16(frame.data(), chanceAt), 2);
  }
  base::AppendBe(frame, Crc16(frame.data(), frame.size()), 2);
  return out + frame;
}

// The last frame of a stream ends after its subframes, where its CRC-16
// holds; two sample bytes that happen to equal the CRC so far do not end it.
// A last frame whose subframes cannot be walked ends at its first CRC match,
// as an estimate.
TEST(Formats, FlacLastFrameEndsAfterItsSubframes) {
  struct Case {
    const char* what;
    uint8_t subframe;
    size_t chanceAt;
    size_t reportedFrame;  // bytes of the frame reported: 0 for all of them
    bool estimated;
  } cases[] = {
      {"a verbatim frame", 0x02, 0, 0, false},
      {"a verbatim frame with a chance CRC inside", 0x02, 1500, 0, false},
      {"a subframe of a reserved type, with a chance CRC", 0x04, 1500, 1502, true},
  };
  for (const auto& c : cases) {
    samples::Rng rng(17);
    std::string file = OneFrameFlac(1000, c.subframe, c.chanceAt, rng);
    const size_t frameStart = 4 + 4 + 34;
    MemorySource src(samples::Noise(300, rng) + file + samples::Noise(3000, rng));
    auto found = Scan(src, true);
    ASSERT_EQ(found.size(), 1u) << c.what;
    EXPECT_EQ(found[0].start, 300u) << c.what;
    EXPECT_EQ(found[0].length, c.reportedFrame ? frameStart + c.reportedFrame : file.size()) << c.what;
    EXPECT_EQ(found[0].estimated, c.estimated) << c.what;
  }
}

// A web page ends at its closing tag and the line end right after it, not in
// the slack that follows: the text of an older file, also where the page
// opens its root more than once (old browsers' conditional comments do).
TEST(Formats, WebPageEndsAtItsClosingTagNotInTheSlack) {
  const std::string slack = "of an older file, deleted</p>\n</body>\n</html>\nand more";
  const std::string ieOpens =
      "<!--[if lt IE 9]><html class=\"old-ie\" lang=\"en\"><![endif]-->\n"
      "<!--[if gte IE 9]><!--><html lang=\"en\"><!--<![endif]-->\n";
  struct Case {
    const char* what;
    std::string page;
  };
  const Case cases[] = {
      {"one root",
       "<!DOCTYPE html>\n<html lang=\"en\"><head><title>Quay</title></head>\n<body><p>tide</p></body>\n</html>\n"},
      {"a line end of CR LF",
       "<html>\r\n<head><title>Quay</title></head><body><p>tide and salt</p></body>\r\n</html>\r\n"},
      {"no line end", "<!doctype html><html><head><title>Quay</title></head><body><p>rope</p></body></html>"},
      {"the root opened in conditional comments",
       "<!DOCTYPE html>\n" + ieOpens + "<head><title>Quay</title></head><body><p>keel</p></body>\n</html>\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    samples::Rng rng(8);
    MemorySource src(samples::Noise(4096, rng) + c.page + slack + std::string(600, '\0') + samples::Noise(2000, rng));
    auto found = Scan(src, true);
    EXPECT_EQ(found, (std::vector<Report>{{4096, c.page.size(), "html", "HTML Document"}}));
  }
}

// A web page as generators write them: what comes before its DOCTYPE or html
// tag (a licence comment, a generator's comments, white space, a byte-order
// mark) is its own, its closing tag may break before its '>', and a page
// whose end is lost is still one page. Each is found once at its first byte,
// in both scans, and ends where it does, not in the text of an older file
// that follows.
TEST(Formats, WebPageIsFoundOnceFromItsFirstByte) {
  const std::string body = "<head><title>Quay</title></head>\n<body><p>tide and salt</p>\n";
  const std::string olderFile = "of an older file, deleted</p>\n</body>\n</html>\nand more";
  struct Case {
    const char* what;
    std::string page;
    bool cutShort = false;  // no closing tag: zeros follow, the end is where the text stops
  };
  const Case cases[] = {
      {"a licence comment first",
       "<!-- SPDX-FileCopyrightText: Quay Lantern -->\n<!-- SPDX-License-Identifier: LGPL-2.1 -->\n"
       "<!DOCTYPE html>\n<html lang=\"en\">\n" +
           body + "</body>\n</html>\n"},
      {"a generator's comments first",
       "<!-- Creator     : quaydoc 1.2 -->\n<!-- CreationDate: 2026 -->\n"
       "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"\n\"http://www.w3.org/TR/html4/loose.dtd\">\n"
       "<html>\n" +
           body + "</body>\n</html>\n"},
      {"the closing tags broken before their '>'", "<html>\n" + body + "</BODY\n></HTML\n>\n"},
      {"a page cut short", "<!DOCTYPE html>\n<html lang=\"en\">\n" + body + "<p>no end here</p>\n", true},
      {"a page cut short after a comment", "<!-- quay -->\n<!DOCTYPE html>\n<html>\n" + body, true},
      {"white space first", "\n\n<!DOCTYPE html>\n<html>\n" + body + "</body>\n</html>\n"},
      {"a byte-order mark first", "\xEF\xBB\xBF<!DOCTYPE html>\n<html>\n" + body + "</body>\n</html>\n"},
      {"a byte-order mark, white space and a comment first",
       "\xEF\xBB\xBF\r\n<!-- quay -->\r\n<html>\r\n" + body + "</body>\r\n</html>\r\n"},
      {"a DOCTYPE broken across lines",
       "<!DOCTYPE html\nPUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">\n<html>\n" + body + "</body>\n</html>\n"},
      {"blank lines after the closing tag, then zeros", "<html>\n" + body + "</body>\n</html>\n\n\n"},
  };
  for (const auto& c : cases) {
    for (bool slow : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (slow ? ", byte by byte" : ", block by block"));
      samples::Rng rng(44);
      const bool zerosFollow = c.cutShort || c.page.ends_with("\n\n");
      MemorySource src(samples::Noise(4096, rng) + c.page + (zerosFollow ? "" : olderFile) + std::string(600, '\0') +
                       samples::Noise(2000, rng));
      EXPECT_EQ(Scan(src, slow), (std::vector<Report>{{4096, c.page.size(), "html", "HTML Document", c.cutShort}}));
    }
  }
}

// In a byte-by-byte scan a page's white space before its first tag is its
// own, from a block start inside it (where a fast scan finds the page too),
// and never from before a file found just ahead of it.
TEST(Formats, WebPageLeadingWhiteSpaceStartsAtABlockStartInside) {
  const std::string page = "<!DOCTYPE html>\n<html><head><title>Quay</title></head><body>tide</body></html>\n";
  samples::Rng rng(45);
  const std::string png = samples::Make("png", 3000, rng);
  struct Case {
    const char* what;
    std::string before;
    uint64_t start;
  };
  const Case cases[] = {
      {"no block start in the white space", std::string(4100, '\0') + "\n\n \t", 4100},
      {"a block start in the white space", std::string(4090, '\0') + std::string(12, '\n'), 4096},
      {"white space right after a picture", std::string(4096, '\0') + png + "\n\n", 4096 + png.size()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySource src(c.before + page + std::string(600, '\0'));
    auto found = Scan(src, true);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.back(), (Report{c.start, c.before.size() + page.size() - c.start, "html", "HTML Document"}));
  }
}

// An XML document's nested root tags, in any case, lying across the places
// where its text is read in pieces (every 64 KiB): the close that matches
// the first open still ends it, wherever it falls, also where the pieces
// lie across the device's read blocks.
TEST(Formats, XmlNestedRootEndsAcrossReadPieces) {
  const std::string head = "<?xml version=\"1.0\"?>\n<Quay kind=\"tide\">";
  const std::string inner = "<QUAY>salt</quay>", close = "</Quay>\n";
  const uint64_t acrossBlocks = ByteSource::kBlockBytes - 79 * 512;
  for (uint64_t lead : {uint64_t{0}, acrossBlocks})
    for (size_t at : {size_t{65536} - 9, size_t{65536} - 4, size_t{65536} - 1, size_t{65536}, size_t{131072} - 3}) {
      for (bool innerAcross : {false, true}) {
        SCOPED_TRACE(std::to_string(lead) + " " + std::to_string(at) + (innerAcross ? " inner" : " outer"));
        // Filler up to `at`, where either the inner element or the root's close begins.
        std::string doc = head;
        const size_t before = innerAcross ? at : at - inner.size();
        doc += std::string(before - doc.size(), 'w');
        doc += inner;
        doc += std::string(innerAcross ? 100 : 0, 'w');
        doc += close;
        MemorySource src(std::string(lead, '\0') + doc + std::string(700, '\0'));
        auto found = Scan(src, true);
        EXPECT_EQ(found, (std::vector<Report>{{lead, doc.size(), "xml", "XML Document"}}));
      }
    }
}

// RTF: an escaped brace or backslash just before, at and after the places
// where plain text is stepped over in stretches (every 64 bytes, and the
// 64 KiB pieces it is read in) does not count; an 8-bit byte deep inside
// plain text still means it is no RTF.
TEST(Formats, RtfBracesCountWhereverTheyFall) {
  const std::string head = "{\\rtf1\\ansi ";
  for (size_t at : {size_t{62}, size_t{63}, size_t{64}, size_t{127}, size_t{65535}, size_t{65536}}) {
    for (const std::string escaped : {"\\}", "\\{", "\\\\"}) {
      SCOPED_TRACE(std::to_string(at) + " " + escaped);
      std::string doc = head + std::string(at - head.size(), 'q') + escaped + std::string(300, 'q') + "}\r\n";
      MemorySource src(doc + std::string(600, '\0'));
      EXPECT_EQ(Scan(src, true), (std::vector<Report>{{0, doc.size(), "rtf", "Rich Text Document"}}));
      std::string eightBit = doc;
      eightBit[at + 100] = static_cast<char>(0xE9);
      MemorySource bad(eightBit + std::string(600, '\0'));
      EXPECT_TRUE(Scan(bad, true).empty());
    }
  }
}

// A fast scan runs every family's checks on two threads at once (its second
// half on another core), with the one object of each family. Two threads
// scan images of every family's sample at once, each from its own source
// with the one scanner, and find what a scan on one thread finds. A check
// that kept a buffer in its object or in a plain static mixes the two scans'
// bytes, and a ThreadSanitizer build (LQ_TSAN) reports it as a race.
TEST(Formats, EveryFamilyChecksOnTwoThreadsAtOnce) {
  testing::AllFormats all;
  auto image = [](uint64_t seed) {
    samples::Rng rng(seed);
    std::string bytes;
    for (const std::string& kind : samples::Kinds()) {
      bytes += samples::Noise((512 - bytes.size() % 512) % 512 + 512 * (rng() % 3), rng);
      bytes += samples::Make(kind, 3000 + rng() % 100000, rng);
    }
    return bytes + samples::Noise(4096, rng);
  };
  auto scan = [&all](const std::string& bytes) {
    MemorySource source(bytes);
    testing::Collector found;
    ScanRequest rq;
    rq.length = source.size();
    rq.splitFrom = UINT64_MAX;  // the two threads here are the test's own
    all.scanner.scan(source, rq, found);
    return found.found_;
  };
  const std::string images[2] = {image(31), image(32)};
  const std::vector<Report> alone[2] = {scan(images[0]), scan(images[1])};
  for (const auto& found : alone) {
    std::set<std::string> kinds;
    for (const Report& r : found) kinds.insert(r.kind);
    for (const std::string& kind : samples::Kinds())
      EXPECT_TRUE(kinds.count(samples::ReportedKind(kind))) << kind << " is not found: its checks would not run";
  }

  constexpr int kRounds = 3;
  std::vector<Report> together[2][kRounds];
  std::latch start(2);
  auto scanRounds = [&](int i) {
    start.arrive_and_wait();
    for (int round = 0; round < kRounds; ++round) together[i][round] = scan(images[i]);
  };
  std::thread other(scanRounds, 1);
  scanRounds(0);
  other.join();
  for (int i = 0; i < 2; ++i)
    for (int round = 0; round < kRounds; ++round)
      EXPECT_EQ(together[i][round], alone[i]) << "image " << i << ", round " << round;
}

// The Ogg page checksum (eight bytes a step, or sixty-four by carry-less
// multiplication) and the FLAC frame checksum (eight bytes a step): each
// equals the checksum taken bit by bit, at every length, from any starting
// value, at any alignment.
TEST(Formats, ChecksumsByEightBytesAreTheBitwiseOnes) {
  auto bitwise = [](const std::string& bytes, uint32_t crc, int width, uint32_t poly) {
    const uint32_t top = 1u << (width - 1), mask = width == 32 ? ~0u : (1u << width) - 1;
    for (unsigned char c : bytes) {
      crc ^= uint32_t{c} << (width - 8);
      for (int k = 0; k < 8; ++k) crc = ((crc & top) ? (crc << 1) ^ poly : crc << 1) & mask;
    }
    return crc;
  };
  samples::Rng rng(3);
  std::vector<size_t> lengths;
  for (size_t n = 0; n < 300; ++n) lengths.push_back(n);
  for (size_t n : {4095u, 65536u, 65817u}) lengths.push_back(n);
  for (size_t n : lengths) {
    const std::string bytes = samples::Noise(n, rng);
    const uint32_t from = n % 2 ? static_cast<uint32_t>(rng()) : 0;
    EXPECT_EQ(OggCrc(bytes.data(), n, from), bitwise(bytes, from, 32, 0x04C11DB7u)) << n << " bytes";
    if (n > 0) {
      EXPECT_EQ(OggCrc(bytes.data() + 1, n - 1, from), bitwise(bytes.substr(1), from, 32, 0x04C11DB7u)) << n;
    }
    const auto from16 = static_cast<uint16_t>(from);
    EXPECT_EQ(Crc16(bytes.data(), n, from16), bitwise(bytes, from16, 16, 0x8005u)) << n << " bytes";
  }
  EXPECT_EQ(OggCrc("123456789", 9), 0x89A1897Fu);
  EXPECT_EQ(Crc16("123456789", 9), 0xFEE8u);
}

}  // namespace
}  // namespace delvescan
