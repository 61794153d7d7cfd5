#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "base/ByteOrder.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"
#include "tests/tools_delvescan_bounds/AllocationMeter.h"
#include "tools/common/CustomFormat.h"
#include "tools/delvescan/engine/FormatList.h"
#include "tools/delvescan/engine/Scanner.h"
#include "tools/delvescan/formats/BuiltInFormats.h"
#include "tools/delvescan/formats/Checksums.h"
#include "tools/delvescan/formats/CustomFormats.h"

// Inputs on which a format check once ran away: their bytes at the start of
// a sparse device large enough to show it. Each test checks the bound itself:
// what a candidate reads and what it holds in memory.
namespace delvescan {
namespace {

namespace fs = std::filesystem;

// Reads past the cap end the work at once, so a runaway fails fast.
class CappedSource : public DeviceSource {
 public:
  CappedSource(const std::string& path, uint64_t cap) : DeviceSource(path, 512), cap_(cap) {}
  Block block(uint64_t off) override {
    Block b = DeviceSource::block(off);
    if (bytesRead() > cap_) throw std::runtime_error("read more than " + std::to_string(cap_) + " bytes");
    return b;
  }

 private:
  uint64_t cap_;
};

// A sparse file of `size` bytes with `bytes` at its start.
class SparseDevice {
 public:
  SparseDevice(const std::string& bytes, uint64_t size) : path_(dir_ / "device") {
    testsupport::WriteFile(path_, bytes);
    fs::resize_file(path_, size);
  }
  const std::string& path() const { return path_; }

 private:
  testsupport::TempFolder dir_{"lq-bounds"};
  std::string path_;
};

struct Cost {
  uint64_t read = 0;
  uint64_t held = 0;
  std::optional<Hit> hit;
};

constexpr uint64_t kMemoryCap = 64 * MiB;  // far above every bound, far below a runaway

// One candidate of a built-in family at `start` on the device.
Cost Candidate(const std::string& family, const SparseDevice& device, uint64_t readCap, uint64_t start = 0) {
  auto formats = BuiltInFormats();
  const Format* format = nullptr;
  for (const auto& f : formats)
    if (f->info().family == family) format = f.get();
  if (!format) throw std::logic_error("no family " + family);
  CappedSource src(device.path(), readCap);
  FileView view(src, start, std::min(format->info().maxLength, src.size() - start));
  Cost cost;
  {
    AllocationMeter meter(kMemoryCap);
    cost.hit = format->recognise(view);
    cost.held = meter.peak();
  }
  cost.read = src.bytesRead();
  return cost;
}

struct Silent : ScanListener {
  size_t files = 0;
  void found(const Found&) override { ++files; }
  void progress(uint64_t) override {}
};

// A scan of the first `length` bytes, files followed up to the device's end.
Cost ScanStart(Scanner& scanner, const SparseDevice& device, uint64_t length, uint64_t readCap) {
  CappedSource src(device.path(), readCap);
  ScanRequest rq;
  rq.length = length;
  rq.byteByByte = true;
  Silent listener;
  Cost cost;
  {
    AllocationMeter meter(kMemoryCap);
    scanner.scan(src, rq, listener);
    cost.held = meter.peak();
  }
  cost.read = src.bytesRead();
  return cost;
}

std::string Le16(uint64_t v) {
  std::string s;
  base::AppendLe(s, v, 2);
  return s;
}
std::string Le32(uint64_t v) {
  std::string s;
  base::AppendLe(s, v, 4);
  return s;
}

// TIFF: a 3.6 KB directory of 300 strip-place entries, each naming a table of
// a million strips, and one table of byte counts. Each directory keeps one
// table of each kind, read in pieces, and the strips over the file are capped.
TEST(Bounds, TiffStripTablesStayCapped) {
  std::string tiff = std::string("II*\0", 4) + Le32(8);
  const uint32_t entries = 302;
  tiff += Le16(entries);
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    tiff += Le16(tag) + Le16(type) + Le32(count) + Le32(value);
  };
  entry(256, 3, 1, 64);
  for (uint32_t i = 0; i < 300; ++i) entry(273, 4, 1000000, 8192);
  entry(279, 4, 1000000, 8192);
  tiff += Le32(0);
  SparseDevice device(tiff, 64 * MiB);
  Cost c = Candidate("tiff", device, 256 * MiB);
  EXPECT_LE(c.held, 256 * KiB);
  EXPECT_LE(c.read, 16 * MiB);
}

// OLE2: a 76-byte header naming four million table sectors, followed by
// zeros. The table is no larger than the file can need, and no sector may be
// named twice.
TEST(Bounds, Ole2TableIsNoLargerThanTheFileCanNeed) {
  std::string h("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  h += std::string(16, '\0') + Le16(0x3E) + Le16(3) + Le16(0xFFFE) + Le16(9) + Le16(6) + std::string(6, '\0');
  h +=
      Le32(0) + Le32(4u << 20) + Le32(0) + Le32(0) + Le32(4096) + Le32(0xFFFFFFFE) + Le32(0) + Le32(0) + Le32(1u << 20);
  ASSERT_EQ(h.size(), 76u);
  SparseDevice device(h, 3 * GiB);
  Cost c = Candidate("ole2", device, 256 * MiB);
  EXPECT_FALSE(c.hit);
  EXPECT_LE(c.held, 1 * MiB);
  EXPECT_LE(c.read, 4 * MiB);
}

// ISO media: a 64-bit box size that wraps the position around is no box, and
// never an 8-byte file.
TEST(Bounds, IsoMediaBoxSizeCannotWrapAround) {
  std::string ftyp = std::string(
      "\0\0\0\x18"
      "ftypisom\0\0\0\0isommp41",
      24);
  std::string mdat = std::string(
      "\0\0\0\x01"
      "mdat",
      8);
  base::AppendBe(mdat, 0xFFFFFFFFFFFFFFF0ull, 8);
  SparseDevice device(ftyp + mdat, 1 * MiB);
  Cost c = Candidate("isomedia", device, 64 * MiB);
  EXPECT_FALSE(c.hit) << c.hit->length;
}

// GZIP: a stream cut inside a compressed block and followed by zeros decodes
// for ever; the inflating stops after a long run of one byte.
TEST(Bounds, GzipCutOffAndFollowedByZerosStops) {
  const char* hex =
      "1f8b08000000000000037d965972c2400c44afe2ab39e00aa93810bc7ce4f6291a4f9e5a1af2339e456bab2558c7791b2ee3f276"
      "db97e16b5cb7611eafdbb45c87fb3efe0ce3f574b92dcffdfa103d4fa7cf3f91e375fb384fae26435a749440b4678e641239f3a0"
      "831653318f87cd96c472fb9e9ed2ed2626215b12496a";
  std::string gz;
  for (const char* p = hex; p[0] && p[1]; p += 2)
    gz.push_back(static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16)));
  SparseDevice device(gz, 256 * MiB);
  Cost c = Candidate("gzip", device, 128 * MiB);
  EXPECT_FALSE(c.hit);
  EXPECT_LE(c.read, 4 * MiB);
  EXPECT_LE(c.held, 1 * MiB);
}

// ZIP: twenty local headers in 680 bytes, sizes in data descriptors and no
// end record. No header looks ahead for an end record: each is walked only
// as far as its own entry claims, so the scan reads the block they lie in,
// not the device. The same with an end record that does not close the
// archive after the headers (found by fuzzing: each header's look-ahead then
// started again past it).
TEST(Bounds, ZipLookAheadIsSharedBetweenHeaders) {
  std::string headers;
  for (int i = 0; i < 20; ++i)
    headers += "PK\x03\x04" + Le16(20) + Le16(8) + Le16(8) + Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le16(4) + Le16(0) +
               "a.tx";
  ASSERT_EQ(headers.size(), 680u);
  const std::string stray = "PK\x05\x06" + std::string(8, '\0') + Le32(7) + Le32(3) + Le16(0);
  for (const std::string& zip : {headers, headers + stray}) {
    const uint64_t size = 256 * MiB;
    SparseDevice device(zip, size);
    auto formats = BuiltInFormats();
    Scanner scanner(SelectTargets(formats, DefaultFormatList(formats), "11111"));
    Cost c = ScanStart(scanner, device, zip.size(), 3 * size);
    EXPECT_LE(c.read, 1 * MiB) << zip.size();
    EXPECT_LE(c.held, 1 * MiB) << zip.size();
  }
}

// ZIP: a whole archive of two stored entries, and the second entry's local
// header taken for the start of an archive. The end record after the
// directory belongs to the archive around it, so the look for another one
// that would close from the second entry stops there instead of reading the
// rest of the device.
TEST(Bounds, ZipEntryInsideAnArchiveStopsAtItsEndRecord) {
  std::string local, central;
  for (const std::string name : {"first.txt", "second.txt"}) {
    const std::string data(3000, name[0]);
    const uint64_t at = local.size();
    const std::string sizes = Le32(0) + Le32(data.size()) + Le32(data.size());
    local += "PK\x03\x04" + Le16(20) + Le16(0) + Le16(0) + Le32(0) + sizes + Le16(name.size()) + Le16(0) + name + data;
    central += "PK\x01\x02" + Le16(20) + Le16(20) + Le16(0) + Le16(0) + Le32(0) + sizes + Le16(name.size()) + Le16(0) +
               Le16(0) + Le16(0) + Le16(0) + Le32(0) + Le32(at) + name;
  }
  const std::string end =
      "PK\x05\x06" + Le16(0) + Le16(0) + Le16(2) + Le16(2) + Le32(central.size()) + Le32(local.size()) + Le16(0);
  const std::string zip = local + central + end;
  SparseDevice device(zip, 256 * MiB);
  Cost whole = Candidate("zip", device, 4 * MiB);
  ASSERT_TRUE(whole.hit);
  EXPECT_EQ(whole.hit->length, zip.size());
  Cost inner = Candidate("zip", device, 64 * MiB, zip.find("PK\x03\x04", 4));
  EXPECT_FALSE(inner.hit);
  EXPECT_LE(inner.read, 1 * MiB);
}

// FLAC: a frame whose CRC never holds, in a stream that names no largest
// frame, followed by zeros (found by fuzzing). The search for its end stops
// at the most a frame of its shape can take, in one reused buffer.
TEST(Bounds, FlacFrameSearchStopsAtWhatTheFrameCanHold) {
  std::string flac = "fLaC";
  flac += std::string("\x80\x00\x00\x22", 4);  // the last metadata block: STREAMINFO, 34 bytes
  std::string info;
  base::AppendBe(info, 192, 2);                              // smallest block
  base::AppendBe(info, 192, 2);                              // largest block
  base::AppendBe(info, 0, 6);                                // frame sizes unknown
  base::AppendBe(info, (44100ull << 44) | (7ull << 36), 8);  // mono, 8 bits, length unknown
  info += std::string(16, '\0');
  flac += info;
  std::string frame = "\xFF\xF8\x19\x02";
  frame += '\0';  // frame 0
  frame += static_cast<char>(Crc8(frame.data(), frame.size()));
  flac += frame + std::string(100, '\x55');
  SparseDevice device(flac, 64 * MiB);
  Cost c = Candidate("flac", device, 32 * MiB);
  EXPECT_FALSE(c.hit);
  EXPECT_LE(c.read, 2 * MiB);
  EXPECT_LE(c.held, 256 * KiB);
}

// A scanner of one custom format.
struct Custom {
  std::vector<std::unique_ptr<Format>> formats;
  explicit Custom(ledger::CustomFormat def) { formats.push_back(MakeCustomFormat(std::move(def))); }
  Scanner scanner() const { return Scanner(CustomTargets(formats)); }
};

// A start identifier two billion bytes into the file is read where it
// stands: nothing the size of that offset is allocated.
TEST(Bounds, CustomStartIdentifierFarInIsReadWhereItStands) {
  ledger::CustomFormat def;
  def.name = "Far Mark";
  def.starts = {{0, {'A', 'N', 'C', 'H'}}, {2000000000, {'T', 'A', 'I', 'L'}}};
  std::string bytes;
  for (int i = 0; i < 64; ++i) bytes += "ANCH" + std::string(60, 'x');
  SparseDevice device(bytes, 4 * MiB);
  Custom custom(def);
  Scanner scanner = custom.scanner();
  Cost c = ScanStart(scanner, device, bytes.size(), 64 * MiB);
  EXPECT_LE(c.held, 1 * MiB);
}

// A custom format whose end identifier is nowhere, with a 100 MB bound, and
// its start every 4 KiB: the end search is shared between the candidates and
// read in pieces, so the scan costs about one read of the device.
TEST(Bounds, CustomEndSearchIsSharedAndReadInPieces) {
  ledger::CustomFormat def;
  def.name = "Open Log";
  def.maxKB = 102400;
  def.starts = {{0, {'O', 'L', 'O', 'G', 0x01}}};
  def.ends = {{0, {'N', 'O', 'E', 'N', 'D', 0x02}}};
  const uint64_t size = 64 * MiB;
  SparseDevice device("", size);
  {
    std::fstream out(device.path(), std::ios::in | std::ios::out | std::ios::binary);
    for (uint64_t at = 0; at < size; at += 4096) {
      out.seekp(static_cast<std::streamoff>(at));
      out.write("OLOG\x01", 5);
    }
  }
  Custom custom(def);
  Scanner scanner = custom.scanner();
  Cost c = ScanStart(scanner, device, size, 8 * size);
  EXPECT_LE(c.read, 2 * size + 32 * MiB);
  EXPECT_LE(c.held, 2 * MiB);
}

}  // namespace
}  // namespace delvescan
