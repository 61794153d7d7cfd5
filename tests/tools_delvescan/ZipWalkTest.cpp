#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <zlib.h>

#include "tests/tools_delvescan/RawDeflate.h"
#include "tests/tools_delvescan/ScanSupport.h"
#include "tools/delvescan/samples/Samples.h"

namespace delvescan {
namespace {

using testing::Report;
using testing::Scan;

// Bytes in memory that note which read blocks were asked for.
class CountingSource : public MemorySource {
 public:
  using MemorySource::MemorySource;
  Block block(uint64_t off) override {
    ++asked;
    blocks.insert(off / kBlockBytes);
    return MemorySource::block(off);
  }
  uint64_t asked = 0;
  std::set<uint64_t> blocks;
};

struct Writer {
  std::string s;
  Writer& le16(uint16_t v) { return bytes(v, 2); }
  Writer& le32(uint32_t v) { return bytes(v, 4); }
  Writer& le64(uint64_t v) { return bytes(v, 8); }
  Writer& str(const std::string& v) {
    s += v;
    return *this;
  }
  Writer& bytes(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i));
    return *this;
  }
};

// An archive as writers lay it out: entries stored with their sizes in the
// header, or deflated from a stream with the sizes in a descriptor after the
// data (with or without the descriptor's signature), an APK signing block
// before the central directory, a comment after the end record.
struct Entry {
  std::string name, data;
  bool streamed = false;      // sizes in a data descriptor after the data
  bool descriptorSig = true;  // the descriptor begins with its signature
};
std::string Archive(const std::vector<Entry>& entries, const std::string& signingBlock = "",
                    const std::string& comment = "") {
  Writer out, cd;
  for (const Entry& e : entries) {
    const std::string packed = e.streamed ? testing::RawDeflate(e.data) : e.data;
    const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()));
    const size_t at = out.s.size();
    const uint16_t flags = e.streamed ? 8 : 0, method = e.streamed ? 8 : 0;
    out.le32(0x04034b50).le16(20).le16(flags).le16(method).le32(0);
    if (e.streamed)
      out.le32(0).le32(0).le32(0);
    else
      out.le32(crc).le32(packed.size()).le32(e.data.size());
    out.le16(e.name.size()).le16(0).str(e.name).str(packed);
    if (e.streamed) {
      if (e.descriptorSig) out.le32(0x08074b50);
      out.le32(crc).le32(packed.size()).le32(e.data.size());
    }
    cd.le32(0x02014b50).le16(20).le16(20).le16(flags).le16(method).le32(0).le32(crc).le32(packed.size());
    cd.le32(e.data.size()).le16(e.name.size()).le16(0).le16(0).le16(0).le16(0).le32(0).le32(at).str(e.name);
  }
  if (!signingBlock.empty()) {
    const uint64_t size = signingBlock.size() + 8 + 16;  // what follows the first size field
    out.le64(size).str(signingBlock).le64(size).str("APK Sig Block 42");
  }
  const size_t cdAt = out.s.size();
  out.str(cd.s);
  out.le32(0x06054b50).le16(0).le16(0).le16(entries.size()).le16(entries.size()).le32(cd.s.size()).le32(cdAt);
  out.le16(comment.size()).str(comment);
  return out.s;
}

const Format& ZipFamily() {
  static const auto all = BuiltInFormats();
  for (const auto& f : all)
    if (f->info().family == "zip") return *f;
  throw std::logic_error("no zip family");
}

// Every layout is walked part by part to its end record and found whole, in
// both scans.
TEST(ZipWalk, ArchivesAreWalkedToTheirEndRecord) {
  samples::Rng rng(7);
  const std::string text = samples::Make("html", 20000, rng), noise = samples::Noise(5000, rng);
  struct Case {
    const char* what;
    std::string archive;
    const char* kind;
  };
  const Case cases[] = {
      {"sizes in the headers", Archive({{"a.txt", text}, {"b.bin", noise}}), "zip"},
      {"sizes after deflated data",
       Archive({{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n", true}, {"a/B.class", text, true}}), "jar"},
      {"descriptors without their signature",
       Archive({{"a.txt", text, true, false}, {"b.txt", text + text, true, false}}), "zip"},
      {"streamed and stored entries mixed", Archive({{"a.txt", text, true}, {"b.bin", noise}, {"c.txt", text, true}}),
       "zip"},
      {"an APK signing block", Archive({{"AndroidManifest.xml", noise}, {"classes.dex", text, true}}, noise), "apk"},
      {"a comment", Archive({{"a.txt", text}}, "", "made on the quay"), "zip"},
  };
  for (const auto& c : cases) {
    for (bool slow : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (slow ? ", byte by byte" : ", block by block"));
      MemorySource src(samples::Noise(4096, rng) + c.archive + std::string(1000, '\0') + samples::Noise(3000, rng));
      auto found = Scan(src, slow);
      ASSERT_FALSE(found.empty());
      EXPECT_EQ(found[0].start, 4096u);
      EXPECT_EQ(found[0].length, c.archive.size());
      EXPECT_EQ(found[0].kind, c.kind);
      EXPECT_FALSE(found[0].estimated);
    }
  }
}

// A deleted archive whose later part other files took: no end record follows
// its first headers. Its check looks at no more than what those headers
// claim (and, where sizes follow deflated data, the stream and a short look
// ahead for its descriptor), not on to the next archive's end record or the
// device's end; nothing is found there, and the archive further on is.
TEST(ZipWalk, ARemnantCostsWhatItsHeadersClaim) {
  samples::Rng rng(9);
  std::string text;
  while (text.size() < 60000) text += "quay lantern tide harbour salt rope ledger pier\n";
  constexpr uint64_t kBlock = ByteSource::kBlockBytes;
  const std::string stored = Archive({{"a.txt", text}, {"b.txt", text}, {"c.txt", text}});
  const std::string streamed = Archive({{"a.txt", text, true}, {"b.txt", text + "x", true}, {"c.txt", text, true}});
  const size_t entry = 30 + 5 + text.size();
  struct Case {
    const char* what;
    std::string archive;
    size_t cut;      // where other bytes begin: inside the second entry's data
    size_t claimed;  // the furthest the check may look
  };
  const Case cases[] = {
      {"sizes in the headers", stored, entry + 1000, 2 * entry + 30},
      // The stream cut short, walked where it breaks in the bytes that
      // follow, and the look ahead for its descriptor.
      {"sizes after deflated data", streamed, streamed.size() / 6, streamed.size() / 6 + 1 * MiB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string later = samples::Make("zip", 20000, rng);
    // The remnant at a block start, 8 MiB of other data, another archive.
    std::string bytes = std::string(kBlock, '\0') + c.archive.substr(0, c.cut) + samples::Noise(8 * MiB, rng);
    bytes += std::string((512 - bytes.size() % 512) % 512, '\0');
    const uint64_t laterAt = bytes.size();
    bytes += later + std::string(600, '\0');
    CountingSource src(bytes);
    FileView view(src, kBlock, bytes.size() - kBlock);
    EXPECT_FALSE(ZipFamily().recognise(view));
    EXPECT_LE(*src.blocks.rbegin(), (kBlock + c.claimed) / kBlock);

    MemorySource whole(bytes);
    for (bool slow : {false, true})
      EXPECT_EQ(Scan(whole, slow), (std::vector<Report>{{laterAt, later.size(), "zip", "ZIP Archive"}}))
          << (slow ? "byte by byte" : "block by block");
  }
}

// Every local header of a remnant is a candidate in a byte-by-byte scan; the
// walk from the first passes all the others, and none of them is walked
// again: the reads grow with the headers, not with their square.
TEST(ZipWalk, ARemnantsHeadersAreWalkedOnce) {
  std::vector<Entry> entries;
  for (int i = 0; i < 3000; ++i) entries.push_back({"e" + std::to_string(i), std::string(40, 'a' + i % 26)});
  const std::string archive = Archive(entries);
  const size_t cut = archive.find(std::string("PK\x01\x02", 4));  // the directory and end record are gone
  samples::Rng rng(4);
  CountingSource src(std::string(4096, '\0') + archive.substr(0, cut) + samples::Noise(20000, rng));
  EXPECT_TRUE(Scan(src, true).empty());
  EXPECT_LT(src.asked, 20 * entries.size());
}

}  // namespace
}  // namespace delvescan
