#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/FileBytes.h"
#include "tests/tools_delvescan/ScanSupport.h"
#include "tools/delvescan/samples/Samples.h"

namespace delvescan {
namespace {

using testing::Report;
using testing::Scan;
using testing::TempDir;

// A FAT32 volume filled through mtools, the way a real file system places
// files: whole clusters, first free cluster first.
class FatVolume {
 public:
  explicit FatVolume(const TempDir& dir) : dir_(dir), image_(dir / "fat32.img") {
    ok_ = Run("truncate -s 40M '" + image_ + "' && mkfs.fat -F 32 -S 512 -s 1 '" + image_ + "'");
  }
  bool ok() const { return ok_; }
  const std::string& image() const { return image_; }

  bool copy(const std::string& name, const std::string& bytes) {
    std::string path = dir_ / ("in-" + name);
    testsupport::WriteFile(path, bytes);
    return Run("mcopy -i '" + image_ + "' '" + path + "' ::/" + name);
  }
  bool remove(const std::string& name) { return Run("mdel -i '" + image_ + "' ::/" + name); }
  uint64_t freeBytes() {
    std::string out;
    if (FILE* p = ::popen(("MTOOLS_SKIP_CHECK=1 mdir -i '" + image_ + "' :: 2>/dev/null").c_str(), "r")) {
      char buf[512];
      while (std::fgets(buf, sizeof buf, p))
        if (std::string(buf).find("bytes free") != std::string::npos) out = buf;  // "41 244 160 bytes free"
      ::pclose(p);
    }
    uint64_t n = 0;
    for (char c : out)
      if (c >= '0' && c <= '9') n = n * 10 + uint64_t(c - '0');
    return n;
  }

  // Writes `outer` so that it starts in a hole of `first` bytes and goes on
  // in a second hole after `between`: the volume is filled up first, so the
  // two holes are all the room there is.
  bool fragment(const std::string& name, const std::string& outer, uint64_t first,
                const std::vector<std::pair<std::string, std::string>>& between) {
    bool ok = copy(name + "1", std::string(first, 'a'));
    for (const auto& [n, bytes] : between) ok = ok && copy(n, bytes);
    ok = ok && copy(name + "2", std::string((outer.size() - first + 511) / 512 * 512, 'b'));
    ok = ok && copy(name + "F", std::string(freeBytes(), 'c'));
    ok = ok && remove(name + "1") && remove(name + "2");
    return ok && copy(name, outer);
  }

 private:
  static bool Run(const std::string& command) {
    return std::system(("MTOOLS_SKIP_CHECK=1 " + command + " > /dev/null 2>&1").c_str()) == 0;
  }
  const TempDir& dir_;
  std::string image_;
  bool ok_ = false;
};

uint64_t Where(const std::string& image, const std::string& bytes) {
  auto at = image.find(bytes);
  return at == std::string::npos ? UINT64_MAX : at;
}

// Two fragmented files on a FAT32 volume, a WAV and a PDF, each followed,
// inside the span its header (or footer) declares, by whole files that took
// the clusters after its first piece. Every whole file is found with its
// exact start and length, at both speeds, and neither fragmented file is
// passed off as exact.
TEST(FatImage, WholeFilesAfterAFragmentedFilesFirstPieceAreFound) {
  if (std::system("command -v mkfs.fat > /dev/null && command -v mcopy > /dev/null") != 0)
    GTEST_SKIP() << "mkfs.fat or mtools is not installed";
  TempDir dir;
  FatVolume fat(dir);
  ASSERT_TRUE(fat.ok());
  samples::Rng rng(32);
  const std::string wav = samples::Make("wav", 400000, rng), pdf = samples::Make("pdf", 300000, rng);
  const std::vector<std::pair<std::string, std::string>> afterWav = {{"PHOTO.JPG", samples::Make("jpeg", 60000, rng)},
                                                                     {"CHART.BMP", samples::Make("bmp", 50000, rng)}};
  const std::vector<std::pair<std::string, std::string>> afterPdf = {
      {"NOTES.DB", samples::Make("sqlite", 40000, rng)}, {"SONG.MP3", samples::Make("mp3/raw", 70000, rng)}};
  ASSERT_TRUE(fat.fragment("SOUND.WAV", wav, 16 * 512, afterWav));
  ASSERT_TRUE(fat.remove("SOUND.WAVF"));  // room again, after the WAV's second piece
  ASSERT_TRUE(fat.fragment("PAPER.PDF", pdf, 24 * 512, afterPdf));

  const std::string image = testsupport::ReadFile(fat.image());
  // The layout the test is about: each first piece lies before its whole
  // files, and its declared length reaches past them.
  const uint64_t wavAt = Where(image, wav.substr(0, 16 * 512)), pdfAt = Where(image, pdf.substr(0, 24 * 512));
  std::vector<Report> whole;
  for (const auto* group : {&afterWav, &afterPdf})
    for (const auto& [name, bytes] : *group) whole.push_back({Where(image, bytes), bytes.size(), "", ""});
  ASSERT_LT(wavAt, whole[0].start);
  ASSERT_GT(wavAt + wav.size(), whole[1].start + whole[1].length);
  ASSERT_LT(pdfAt, whole[2].start);
  ASSERT_GT(pdfAt + pdf.size(), whole[3].start + whole[3].length);
  const char* kinds[] = {"jpeg", "bmp", "sqlite", "mp3"};
  for (size_t i = 0; i < whole.size(); ++i) whole[i].kind = kinds[i];

  for (bool slow : {false, true}) {
    DeviceSource src(fat.image(), 512);
    auto found = Scan(src, slow);
    for (const auto& want : whole) {
      bool seen = false;
      for (const auto& r : found)
        if (r.start == want.start && r.kind == want.kind) {
          seen = true;
          EXPECT_EQ(r.length, want.length) << want.kind << (slow ? " byte by byte" : " fast");
        }
      EXPECT_TRUE(seen) << want.kind << " at " << want.start << " not found" << (slow ? " byte by byte" : " fast");
    }
    for (const auto& r : found) {
      if (r.start == wavAt || r.start == pdfAt) {
        EXPECT_TRUE(r.estimated) << r;
      }
    }
  }
}

}  // namespace
}  // namespace delvescan
