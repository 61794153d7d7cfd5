#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/tools_delvescan/ScanSupport.h"
#include "tools/delvescan/samples/Samples.h"

namespace delvescan {
namespace {

using testing::Scan;
using testing::TempDir;

// The first file that a shell pattern names, or "".
std::string FirstMatch(const std::string& pattern) {
  std::string out;
  if (FILE* p = ::popen(("ls -1 " + pattern + " 2>/dev/null | head -1").c_str(), "r")) {
    char buf[4096];
    if (std::fgets(buf, sizeof buf, p)) out = buf;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Files written by other programs, not by our own sample builders, so the
// checks are held against what real writers produce. A file whose program is
// missing here is skipped.
TEST(RealFiles, FilesWrittenByOtherProgramsAreFoundExactly) {
  TempDir dir;
  const std::string d = dir.folder();
  struct Case {
    const char* kind;
    std::string file;
    std::string make;  // shell command that writes it; empty: the file is taken as it is
  };
  const Case cases[] = {
      {"wav", d + "/a.wav", "sox -n -r 44100 -c 2 " + d + "/a.wav synth 2 sine 440"},
      {"flac", d + "/a.flac", "sox -n -r 44100 -c 2 " + d + "/a.flac synth 3 sine 440 sine 660"},
      {"ogg", d + "/a.ogg", "sox -n -r 44100 -c 2 " + d + "/a.ogg synth 3 pinknoise"},
      {"gz", d + "/t.gz", "seq 1 200000 | gzip -c > " + d + "/t.gz"},
      {"zip", d + "/a.zip", "seq 1 50000 > " + d + "/t.txt && cd " + d + " && zip -q a.zip t.txt"},
      // Written from a pipe: sizes come after the data, in data descriptors.
      {"zip", d + "/p.zip", "seq 1 50000 | zip -q " + d + "/p.zip -"},
      {"sqlite", d + "/a.db",
       "sqlite3 " + d +
           "/a.db \"create table t(a,b); insert into t values(1,'x'); "
           "insert into t select a+1,b||'y' from t; insert into t select a+2,b||'z' from t;\""},
      {"7z", d + "/a.7z", "seq 1 40000 > " + d + "/s.txt && 7zz a -bd " + d + "/a.7z " + d + "/s.txt > /dev/null"},
      {"7z", d + "/b.7z", "7zz a -bd -mx=0 " + d + "/b.7z " + d + "/s.txt /bin/ls > /dev/null"},
      {"zip", d + "/c.zip", "7zz a -bd -tzip " + d + "/c.zip " + d + "/s.txt > /dev/null"},
      {"gz", d + "/d.gz", "7zz a -bd -tgzip " + d + "/d.gz " + d + "/s.txt > /dev/null"},
      {"tar", d + "/a.tar", "seq 1 30000 > " + d + "/n.txt && tar -cf " + d + "/a.tar -C " + d + " n.txt s.txt"},
      {"tar", d + "/b.tar", "tar --format=gnu -cf " + d + "/b.tar -C / bin/ls"},
      {"elf", "/bin/ls", ""},
      {"so", FirstMatch("/lib/x86_64-linux-gnu/libz.so.1 /usr/lib/*/libz.so.1"), ""},
      {"o", d + "/f.o", "echo 'int f(void) { return 7; }' | cc -x c -c - -o " + d + "/f.o"},
      {"gz", FirstMatch("/usr/share/man/man1/ls.1.gz"), ""},
      {"png", FirstMatch("/usr/share/doc/python3-pip/html/topics/deps.png"), ""},
      {"svg", FirstMatch("/usr/share/doc/postgresql-common/dependencies.svg"), ""},
      {"odt", FirstMatch("/root/.pyenv/versions/*/lib/python3*/site-packages/docutils/writers/odf_odt/styles.odt"), ""},
      {"jar", FirstMatch("/usr/share/maven-repo/org/jsr-305/jsr305/0.1-SNAPSHOT/jsr305-0.1-SNAPSHOT.jar"), ""},
      {"zip", FirstMatch("/usr/share/python-wheels/setuptools-*.whl"), ""},
      {"mp3", FirstMatch("/usr/lib/google-cloud-sdk/platform/gsutil/gslib/tests/test_data/test.mp3"), ""},
      {"wav", FirstMatch("/root/.pyenv/versions/*/lib/python3*/test/audiodata/pluck-pcm24-ext.wav"), ""},
      // Small pictures that Python's own tests keep.
      {"bmp", FirstMatch("/root/.pyenv/versions/*/lib/python3*/test/imghdrdata/python.bmp"), ""},
      {"gif", FirstMatch("/root/.pyenv/versions/*/lib/python3*/test/imghdrdata/python.gif"), ""},
      {"jpeg", FirstMatch("/root/.pyenv/versions/*/lib/python3*/test/imghdrdata/python.jpg"), ""},
      {"png", FirstMatch("/root/.pyenv/versions/*/lib/python3*/test/imghdrdata/python.png"), ""},
      {"tiff", FirstMatch("/root/.pyenv/versions/*/lib/python3*/test/imghdrdata/python.tiff"), ""},
      {"webp", FirstMatch("/root/.pyenv/versions/*/lib/python3*/test/imghdrdata/python.webp"), ""},
      {"pdf", "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf", ""},
      {"gif", "/usr/share/doc/cmake-data/CMakeLogo.gif", ""},
      {"jpeg", "/usr/share/qt6/doc/global/template/images/Qt-header-bg.jpg", ""},
  };
  int tried = 0;
  for (const auto& c : cases) {
    if (!c.make.empty() && std::system((c.make + " 2>/dev/null").c_str()) != 0) continue;
    if (c.file.empty()) continue;
    std::string file = ReadAll(c.file);
    if (file.empty()) continue;
    ++tried;
    samples::Rng rng(1);
    MemorySource src(samples::Noise(777, rng) + file + samples::Noise(9000, rng));
    auto found = Scan(src, true);
    ASSERT_FALSE(found.empty()) << c.kind << " from " << c.file << " not found";
    EXPECT_EQ(found[0].start, 777u) << c.kind;
    EXPECT_EQ(found[0].length, file.size()) << c.kind << " from " << c.file;
    EXPECT_EQ(found[0].kind, c.kind);
  }
  std::printf("%d files by other programs tried\n", tried);
  if (tried == 0) GTEST_SKIP() << "none of sox, gzip, zip, sqlite3 or the system's sample files are here";
}

// A shared object written in pieces (the file system put its start in one
// gap and the rest elsewhere): where its section table would stand lie zeros
// or other files, so its length is no more than an estimate, and the files
// that do lie in the span it claims are found.
TEST(RealFiles, AnElfInPiecesHidesNoFileInTheSpanItClaims) {
  const std::string path = FirstMatch("/lib/x86_64-linux-gnu/libz.so.1 /usr/lib/*/libz.so.1");
  const std::string elf = path.empty() ? std::string() : ReadAll(path);
  if (elf.size() < 65536) GTEST_SKIP() << "no libz.so.1 here to take a real shared object from";
  samples::Rng rng(5);
  const std::string png = samples::Make("png", 3000, rng);
  std::string image = elf.substr(0, 16384) + png;
  image.resize(elf.size() + 4096, '\0');
  MemorySource src(image);
  for (bool slow : {false, true}) {
    auto found = Scan(src, slow);
    ASSERT_EQ(found.size(), 2u) << (slow ? "byte by byte" : "block by block");
    EXPECT_EQ(found[0].kind, "so");
    EXPECT_TRUE(found[0].estimated);
    EXPECT_EQ(found[1], (testing::Report{16384, png.size(), "png", "PNG Image"}));
  }
}

// Stereo noise encoded to FLAC at many lengths: in about one stream in
// twenty-five, two bytes inside the last frame happen to equal the CRC-16 of
// the frame up to them. Every stream is found whole.
TEST(RealFiles, FlacStreamsEndWhereTheirLastFrameEnds) {
  TempDir dir;
  const std::string wav = dir.folder() + "/n.wav", flac = dir.folder() + "/n.flac";
  int tried = 0;
  for (int tenths = 5; tenths <= 25; ++tenths) {
    const std::string seconds = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
    if (std::system(("sox -R -n -r 44100 -c 2 -b 16 " + wav + " synth " + seconds +
                     " pinknoise vol 0.5 2>/dev/null && " + "flac --silent -f " + wav + " -o " + flac + " 2>/dev/null")
                        .c_str()) != 0)
      break;
    std::string file = ReadAll(flac);
    ++tried;
    samples::Rng rng(tenths);
    MemorySource src(samples::Noise(1000, rng) + file + samples::Noise(9000, rng));
    auto found = Scan(src, true);
    ASSERT_FALSE(found.empty()) << seconds << " s";
    EXPECT_EQ(found[0].start, 1000u) << seconds << " s";
    EXPECT_EQ(found[0].length, file.size()) << seconds << " s";
    EXPECT_FALSE(found[0].estimated) << seconds << " s";
  }
  if (tried == 0) GTEST_SKIP() << "sox or flac is not installed";
}

}  // namespace
}  // namespace delvescan
