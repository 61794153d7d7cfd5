// Renaming real files from their metadata, and hostile metadata that must
// keep every file in its folder and overwrite nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "RealFiles.h"
#include "tests/support/QtApplication.h"
#include "tests/support/TempFolder.h"
#include "tools/titlewright/FolderRenamer.h"

namespace {

namespace fs = std::filesystem;
namespace rf = realfiles;

std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Every regular file under the folder: its folder and inode, and the
// fingerprints of all contents (links and what they lead to left out).
struct Tree {
  std::map<std::string, std::set<ino_t>> inodesByFolder;
  std::multiset<QByteArray> contents;
  bool operator==(const Tree&) const = default;
};
Tree treeOf(const std::string& root) {
  Tree tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_symlink() || !it->is_regular_file()) continue;
    struct stat info {};
    lstat(it->path().c_str(), &info);
    tree.inodesByFolder[it->path().parent_path().string()].insert(info.st_ino);
    QFile file(QString::fromStdString(it->path().string()));
    file.open(QIODevice::ReadOnly);
    tree.contents.insert(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
  }
  return tree;
}

class Renamer : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::EnsureTestApplication();  // Qt's PDF writer needs fonts
    if (const std::string missing = rf::MissingProgram(); !missing.empty())
      GTEST_SKIP() << missing << " is not installed (scripts/packages.txt brings it)";
  }
  std::string made(const std::string& folder, const std::string& name) {
    fs::create_directories(root_ / folder);
    return root_ / (folder + "/" + name);
  }
  testsupport::TempFolder root_{"lq titlewright"};
};

TEST_F(Renamer, RealFilesGetNamesFromTheirMetadata) {
  ASSERT_TRUE(rf::Jpeg(made("jpg", "f1.jpg"), "2021:07:14 10:20:30", "Harbour Cam 3"));
  ASSERT_TRUE(rf::Flac(made("flac", "f2.flac"), "Quay Singers", "Low Tide"));
  ASSERT_TRUE(rf::Pdf(made("pdf", "f3.pdf"), "Harbour Report 2026"));
  ASSERT_TRUE(rf::Docx(made("docx", "f4.docx"), "Mooring Plan"));
  ASSERT_TRUE(rf::Odt(made("odt", "f5.odt"), "Tide Tables \xC3\x89t\xC3\xA9"));
  rf::Html(made("html", "f6.html"), "Ferry &amp; Times");
  rf::WriteText(made("txt", "f7.txt"), "nothing to name this by\n");
  rf::WriteText(made("", "f8.bin"), std::string(4096, '\x01'));

  FolderRenamer renamer;
  std::vector<RenameStep> steps;
  renamer.onRenamed = [&](const RenameStep& step) { steps.push_back(step); };
  const RenameSummary summary = renamer.Run(root_.path());
  EXPECT_EQ(summary.filesSeen, 8);
  EXPECT_EQ(summary.renamed, 6);
  EXPECT_TRUE(summary.problems.empty());
  EXPECT_EQ(steps.size(), 6u);

  const std::map<std::string, std::string> expected = {{"jpg", "2021-07-14 10.20.30 Harbour Cam 3.jpg"},
                                                       {"flac", "Quay Singers - Low Tide.flac"},
                                                       {"pdf", "Harbour Report 2026.pdf"},
                                                       {"docx", "Mooring Plan.docx"},
                                                       {"odt", "Tide Tables \xC3\x89t\xC3\xA9.odt"},
                                                       {"html", "Ferry & Times.html"},
                                                       {"txt", "f7.txt"}};
  for (const auto& [folder, name] : expected) EXPECT_EQ(namesIn(root_ / folder), std::set<std::string>{name}) << folder;
  EXPECT_TRUE(fs::exists(root_ / "f8.bin"));

  // A second run finds every name already right.
  EXPECT_EQ(FolderRenamer().Run(root_.path()).renamed, 0);
}

TEST_F(Renamer, HostileMetadataKeepsEveryFileInItsFolderAndOverwritesNothing) {
  std::string longTitle;
  for (int i = 0; i < 500; ++i) longTitle += "\xC3\xA9";  // 1000 bytes
  ASSERT_TRUE(rf::Pdf(made("out", "a.pdf"), "../../x"));
  ASSERT_TRUE(rf::Flac(made("out", "b.flac"), "Quay\x1b[31m", "Tide\x01\x02\nSong"));
  ASSERT_TRUE(rf::Docx(made("out", "c.docx"), longTitle));
  rf::Html(made("out", "d.html"), "taken");
  rf::WriteText(made("out", "taken.html"), "<p>already here, no title</p>\n");
  ASSERT_TRUE(rf::Jpeg(made("out", "e.jpg"), "2020:01:02 03:04:05", "Cam"));
  ASSERT_TRUE(rf::Jpeg(made("out", "f.jpg"), "2020:01:02 03:04:05", "Cam"));
  ASSERT_TRUE(rf::Pdf(made("out", "g.pdf"), ".."));
  ASSERT_TRUE(rf::Odt(made("out", "h.odt"), "/"));
  // A link to a file elsewhere, and a link to a folder elsewhere: neither is
  // followed, both keep their names, and what they lead to is untouched.
  ASSERT_TRUE(rf::Pdf(made("elsewhere", "secret.pdf"), "Secret"));
  fs::create_symlink(root_ / "elsewhere/secret.pdf", root_ / "out/link.pdf");
  fs::create_symlink(root_ / "elsewhere", root_ / "out/linked folder");
  const std::string outside = root_ / "elsewhere";
  const Tree before = treeOf(root_ / "out");
  const std::set<std::string> outsideBefore = namesIn(outside);

  FolderRenamer renamer;
  const RenameSummary summary = renamer.Run(root_ / "out");
  EXPECT_TRUE(summary.problems.empty());

  EXPECT_EQ(treeOf(root_ / "out"), before) << "every file stays in its folder and none is overwritten";
  EXPECT_EQ(namesIn(outside), outsideBefore);
  EXPECT_TRUE(fs::is_symlink(root_ / "out/link.pdf"));
  EXPECT_EQ(fs::read_symlink(root_ / "out/link.pdf"), root_ / "elsewhere/secret.pdf");
  EXPECT_TRUE(fs::is_symlink(root_ / "out/linked folder"));

  const std::set<std::string> names = namesIn(root_ / "out");
  for (const char* name :
       {"-..-x.pdf", "Quay [31m - Tide Song.flac", "taken.html", "taken (2).html", "2020-01-02 03.04.05 Cam.jpg",
        "2020-01-02 03.04.05 Cam (2).jpg", "g.pdf", "-.odt", "link.pdf", "linked folder"})
    EXPECT_TRUE(names.count(name)) << name;
  EXPECT_EQ(names.size(), 11u);
  for (const std::string& name : names) {
    EXPECT_LE(name.size(), 255u) << name;
    if (name.ends_with(".docx")) {
      EXPECT_GT(name.size(), 200u);
      EXPECT_TRUE(name.starts_with("\xC3\xA9\xC3\xA9"));
    }
  }
  std::ifstream taken(root_ / "out/taken.html");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(taken)), std::istreambuf_iterator<char>()),
            "<p>already here, no title</p>\n");
}

// One damaged file costs its own name at most: the library works on it
// under a time and memory bound, and the other files are renamed. The reader
// stands in for a library that never comes back from one file, as some
// versions of the picture-metadata library do on a movie box claiming four
// billion samples.
TEST_F(Renamer, AFileThatHangsTheLibraryKeepsItsNameAndTheRunGoesOn) {
  ASSERT_TRUE(rf::Jpeg(made("out", "a.jpg"), "2020:01:02 03:04:05", "Endless Loop Cam"));
  ASSERT_TRUE(rf::Jpeg(made("out", "b.jpg"), "2020:01:02 03:04:05", "Cam"));
  FolderRenamer renamer;
  renamer.libraryBounds.time = std::chrono::milliseconds(2000);
  renamer.readTitle = [](int fd, const QByteArray& head, const FileKind& kind) {
    if (head.contains("Endless Loop Cam"))
      for (;;) ::pause();
    return Metadata::TitleOf(fd, head, kind);
  };
  const RenameSummary summary = renamer.Run(root_ / "out");
  EXPECT_EQ(summary.renamed, 1);
  EXPECT_EQ(namesIn(root_ / "out"), (std::set<std::string>{"a.jpg", "2020-01-02 03.04.05 Cam.jpg"}));
  EXPECT_EQ(summary.problems,
            std::vector<std::string>{
                "a.jpg: its contents could not be read within the time and memory allowed; the name is kept"});
}

// A 3 KiB file the file-type library calls image/heic (an ftyp box of brand
// heic/mif1heic) that the picture-metadata library takes for a movie and
// loops on: a sample table claiming four billion entries.
std::string HeicThatLoopsTheMetadataLibrary() {
  auto box = [](const std::string& type, const std::string& payload) {
    std::string b(4, '\0');
    const uint32_t size = static_cast<uint32_t>(8 + payload.size());
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(size >> (24 - 8 * i));
    return b + type + payload;
  };
  std::string entries("\0\0\0\0\xff\xff\xff\xf0", 8);
  std::string file = box("ftyp", std::string("heic\0\0\0\0mif1heic", 16)) +
                     box("moov", box("trak", box("mdia", box("minf", box("stbl", box("stsd", entries))))));
  file.resize(3072, '\0');
  return file;
}

// The real library on that file: where it loops (older versions do), the
// bound ends the work; where it has been mended, the file simply holds no
// title. Either way the file keeps its name and the other is renamed.
TEST_F(Renamer, AHeicThatLoopedTheMetadataLibraryKeepsItsName) {
  rf::WriteText(made("out", "a.heic"), HeicThatLoopsTheMetadataLibrary());
  ASSERT_TRUE(rf::Jpeg(made("out", "b.jpg"), "2020:01:02 03:04:05", "Cam"));
  FolderRenamer renamer;
  const RenameSummary summary = renamer.Run(root_ / "out");
  EXPECT_EQ(summary.renamed, 1);
  EXPECT_EQ(namesIn(root_ / "out"), (std::set<std::string>{"a.heic", "2020-01-02 03.04.05 Cam.jpg"}));
  if (!summary.problems.empty()) {
    EXPECT_EQ(summary.problems,
              std::vector<std::string>{
                  "a.heic: its contents could not be read within the time and memory allowed; the name is kept"});
  }
}

}  // namespace
