/*
 * Compares the map that Voidchart prints for FAT volumes with two independent sources: the counts
 * of fsck.fat, and the places where known file contents lie in the raw image. The volumes are made
 * by mkfs.fat and filled and thinned out with mtools, so tests that need those tools skip when
 * they are absent. Other tests feed the tool damaged images, missing paths and things that are not
 * volumes, and expect one fatal line each time.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>

#include <sys/stat.h>

#include "tests/support/ToolProcess.h"
#include "tests/tools_voidchart/VoidchartOutput.h"

namespace fs = std::filesystem;
using tooltest::RunTool;
using tooltest::Sh;
using tooltest::TempDir;
using tooltest::ToolPath;

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream closes at the end of the statement, so the data is in the file before a
// command started next reads it.
void writeFile(const std::string& path, const std::string& data) { std::ofstream(path, std::ios::binary) << data; }

std::string randomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// Without a match this records a failure and returns 0, so the calling test goes on and its
// comparisons then run against 0.
uint64_t grab(const std::string& text, const char* pattern, int group = 1) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(pattern))) {
    ADD_FAILURE() << "no match for " << pattern << " in\n" << text;
    return 0;
  }
  return std::stoull(m[group]);
}

bool haveFatTools() { return std::system("command -v mkfs.fat mcopy mdel fsck.fat >/dev/null 2>&1") == 0; }

struct FatImage {
  std::string path;
  std::vector<std::string> kept, deleted;  // contents
};

// A FAT volume filled with files of random bytes, every other one deleted again.
FatImage makeFatImage(const TempDir& dir, int bits, int sizeKB, int sectorsPerCluster, int files,
                      int sectorSize = 512) {
  // The name depends on the FAT width alone, and mkfs.fat -C refuses an existing file, so two
  // images of the same width need separate directories.
  FatImage img{dir / ("fat" + std::to_string(bits) + ".img"), {}, {}};
  std::string cmd = "mkfs.fat -C -F " + std::to_string(bits) + " -S " + std::to_string(sectorSize) + " -s " +
                    std::to_string(sectorsPerCluster) + " " + img.path + " " + std::to_string(sizeKB) +
                    " >/dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  for (int i = 0; i < files; ++i) {
    std::string name = "file" + std::to_string(i) + ".bin";
    // Sizes grow by 7919 bytes a file, so file 3 has 25257 bytes and the last cluster of a file is
    // usually only partly filled. The seed differs per file, which keeps the contents distinct for
    // the later search.
    std::string content = randomBytes(1500 + static_cast<size_t>(i) * 7919, 1000u + i);
    writeFile(dir / name, content);
    EXPECT_EQ(std::system(("mcopy -i " + img.path + " " + (dir / name) + " ::/" + name).c_str()), 0);
    (i % 2 ? img.kept : img.deleted).push_back(content);
  }
  // The even files go only once every file is in place. Deleting between copies would let a later
  // file reuse the clusters, and the deleted content could no longer be found in the image.
  for (int i = 0; i < files; i += 2)
    EXPECT_EQ(std::system(("mdel -i " + img.path + " ::/file" + std::to_string(i) + ".bin").c_str()), 0);
  return img;
}

}  // namespace

TEST(VoidchartFat, MapsExactlyTheFreeClusters) {
  if (!haveFatTools()) GTEST_SKIP() << "dosfstools/mtools not installed";
  struct Case {
    int bits, sizeKB, sectorsPerCluster, files, sectorSize;
  };
  // The cases cover all three FAT widths; the one with 4096-byte sectors shows whether the map
  // still counts in 512-byte units.
  const Case cases[] = {{12, 1440, 1, 8, 512},    {12, 4000, 2, 8, 512},   {16, 16384, 4, 12, 512},
                        {16, 65536, 1, 12, 4096}, {32, 40000, 1, 12, 512}, {32, 70000, 2, 12, 512}};
  for (Case c : cases) {
    SCOPED_TRACE("FAT" + std::to_string(c.bits) + ", " + std::to_string(c.sectorsPerCluster) + " sectors of " +
                 std::to_string(c.sectorSize) + " bytes per cluster");
    TempDir dir;
    FatImage img = makeFatImage(dir, c.bits, c.sizeKB, c.sectorsPerCluster, c.files, c.sectorSize);
    // This copy serves twice: as the place to look up file contents, and as the reference that
    // shows the tool did not write to the image.
    std::string before = readFile(img.path);

    auto result = RunTool(ToolPath("Voidchart"), {img.path});
    EXPECT_EQ(result.status, 0);
    ParsedMap map = ParseMap(result.lines);
    ASSERT_TRUE(map.haveMap) << (result.lines.empty() ? "" : result.lines[0]);

    // What the file system's own checker counts.
    std::string fsck = Sh("fsck.fat -nv " + img.path + " 2>&1");
    uint64_t clusterBytes = grab(fsck, R"((\d+) bytes per cluster)");
    uint64_t clusters = grab(fsck, R"((\d+) data clusters)");
    // fsck.fat prints used and total clusters as a pair, and group 1 takes the used count.
    uint64_t used = grab(fsck, R"((\d+)/(\d+) clusters)");
    uint64_t dataStart = grab(fsck, R"(Data area starts at byte (\d+))");
    EXPECT_EQ(map.embedded, 0u);
    EXPECT_EQ(map.blockSize, clusterBytes);
    EXPECT_EQ(map.totalBlocks, clusters);
    // Runs are in 512-byte sectors whatever the sector size of the volume, so both sides are
    // compared in bytes.
    EXPECT_EQ(map.freeSectors() * 512, (clusters - used) * clusterBytes);
    ASSERT_FALSE(map.runs.empty());
    EXPECT_GE(map.runs.front().start * 512, dataStart);
    EXPECT_LE((map.runs.back().start + map.runs.back().length) * 512, dataStart + clusters * clusterBytes);

    // The deleted files lie wholly in free space, the kept ones wholly outside.
    for (const auto& content : img.deleted) {
      auto at = before.find(content);
      ASSERT_NE(at, std::string::npos);
      // A deleted file must be covered from its first byte to its last, whereas for a kept file
      // even a partial overlap is an error; hence contains here and overlaps below.
      EXPECT_TRUE(map.contains(at, content.size())) << "deleted file at byte " << at;
    }
    for (const auto& content : img.kept) {
      auto at = before.find(content);
      ASSERT_NE(at, std::string::npos);
      EXPECT_FALSE(map.overlaps(at, content.size())) << "kept file at byte " << at;
    }
    EXPECT_TRUE(readFile(img.path) == before) << "the image is unchanged";
  }
}

TEST(VoidchartFat, ReadOnlyLoopDeviceGivesTheSameMap) {
  if (!haveFatTools()) GTEST_SKIP() << "dosfstools/mtools not installed";
  TempDir dir;
  FatImage img = makeFatImage(dir, 16, 16384, 4, 6);
  std::string loop = Sh("losetup --find --show --read-only " + img.path + " 2>/dev/null");
  while (!loop.empty() && loop.back() == '\n') loop.pop_back();
  if (loop.empty()) GTEST_SKIP() << "no loop device could be attached";
  auto onDevice = RunTool(ToolPath("Voidchart"), {loop});
  auto onFile = RunTool(ToolPath("Voidchart"), {img.path});
  // The loop device is detached before the checks, so it is released whatever they find.
  std::system(("losetup -d " + loop).c_str());
  EXPECT_EQ(onDevice.status, 0);
  EXPECT_EQ(onDevice.lines, onFile.lines);
  EXPECT_TRUE(ParseMap(onDevice.lines).haveMap);
}

TEST(VoidchartFat, DamagedOrForeignVolumesGiveOneFatalLine) {
  if (!haveFatTools()) GTEST_SKIP() << "dosfstools/mtools not installed";
  TempDir dir;
  FatImage img = makeFatImage(dir, 16, 16384, 4, 4);
  const std::string good = readFile(img.path);
  // Replaces as many bytes as it inserts, so everything behind the patch keeps its offset and just
  // the named field changes.
  auto patched = [&](size_t at, std::string bytes) {
    std::string s = good;
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  // FAT16 here: 4 reserved sectors, so the first FAT starts at byte 2048.
  struct Case {
    const char* what;
    std::string image;
  };
  // Strings with zero bytes carry an explicit length, since a plain literal would end at the first
  // zero. Numbers are little-endian: 2c 01 is 0x012C, or 300. A FAT of one 512-byte sector holds
  // 256 entries of two bytes, far too few for the roughly 8000 clusters of 2048 bytes in this
  // volume.
  const Case cases[] = {
      {"zeroed boot sector", patched(0, std::string(512, '\0'))},
      {"no boot signature", patched(510, std::string("\0\0", 2))},
      {"bytes per sector 300", patched(11, std::string("\x2c\x01", 2))},
      {"three sectors per cluster", patched(13, "\x03")},
      {"no FATs", patched(16, std::string("\0", 1))},
      {"FAT of one sector", patched(22, std::string("\x01\x00", 2))},
      {"FAT does not start with the media byte", patched(2048, "\xF0")},
      {"truncated image", good.substr(0, good.size() / 2)},
      {"random bytes", randomBytes(1 << 20, 7)},
      {"too small to hold a boot sector", "tiny"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(dir / "bad.img", c.image);
    auto result = RunTool(ToolPath("Voidchart"), {dir / "bad.img"});
    EXPECT_NE(result.status, 0);
    // This has to be an ASSERT, because the next line indexes the first element.
    ASSERT_EQ(result.lines.size(), 1u);
    EXPECT_EQ(result.lines[0].rfind("FATALDISKERROR:", 0), 0u) << result.lines[0];
  }
  for (std::string path : {dir / "missing.img", dir / ""}) {
    auto result = RunTool(ToolPath("Voidchart"), {path});
    ASSERT_EQ(result.lines.size(), 1u) << path;
    EXPECT_EQ(result.lines[0].rfind("FATALDISKERROR:", 0), 0u);
  }
}

// Only a regular file or a block device holds a volume. Anything else is
// refused before it is read, at once: a FIFO would otherwise hold the tool in
// its open, and the queued command after it would never run.
TEST(VoidchartFat, RefusesWhatIsNeitherAnImageNorABlockDevice) {
  TempDir dir;
  mkfifo((dir / "fifo").c_str(), 0600);
  std::filesystem::create_directory(dir / "folder");
  // Opening a FIFO for reading normally blocks until a writer appears, and /dev/zero is a
  // character device whose data never ends.
  for (std::string path : {dir / "fifo", std::string("/dev/zero"), dir / "folder"}) {
    SCOPED_TRACE(path);
    tooltest::Session tool(ToolPath("Voidchart"), {path});
    tool.closeInput();
    EXPECT_EQ(tool.line(5000), "FATALDISKERROR:cannot open " + path + ": is not a regular file or a block device");
    // An empty result here means that no second line followed the fatal one.
    EXPECT_EQ(tool.line(5000), std::nullopt);
    auto status = tool.wait(1000);
    ASSERT_TRUE(status) << "still running";
    // The exit code has a meaning only after a normal exit, so WIFEXITED is tested first.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
  }
}
