// The preview's exchange with the scanner through the real shell, with a
// scripted scanner: the file made before the scanner gets its path, the hand
// to the preview sibling, a new preview replacing a running one, refusals,
// and nothing left once the window closes.
#include "SalvageWindowSupport.h"
#include "core/FileSystem.h"
#include "core/LanguageStrings.h"
#include "salvage/PreviewArguments.h"
#include "salvage/SalvageTexts.h"
#include "tests/support/FileBytes.h"
#include "tests/support/RuntimeFolder.h"

namespace {

namespace L = gKestrelmoorLanguageStrings;
using scantest::Alive;
using scantest::ProcessesRunning;

// The temporary folder of this program alone, where previews go.
const testsupport::RuntimeFolder kRuntime{"lq-preview-runtime"};

// The command line by which the tests find a scripted scanner that was told to hang through
// FAKE_SCANNER.
const std::vector<std::string> kHangingScanner = {"sleep", "3593"};

// The tests arrange the scripted scanner through environment variables and files in tools_, start
// a preview, and then look at three traces: the lines the scanner recorded in delvescan.in, this
// window's files in the temporary folder, and the path in path.txt.
class PreviewDialogue : public salvagetest::SalvageWindowFixture {
 protected:
  void SetUp() override {
    SalvageWindowFixture::SetUp();
    // A skip in the base class returns only from the base SetUp, so it has to be asked for here
    // before going on.
    if (IsSkipped()) return;
    temporary_ = gKestrelmoorGlobals1::FS_TempFolder().POSIXPath().toStdString() + "/";
    // These are the bytes a found file is expected to hold in the end. The space after \xE0 is
    // needed: it ends the escape, which would otherwise take in the "a" as another hex digit.
    testsupport::WriteFile(tools_ + "preview.bytes", "\xFF\xD8\xFF\xE0 a picture \xFF\xD9");
  }

  // This window's preview files in the temporary folder.
  std::vector<std::string> PreviewFiles() const {
    std::vector<std::string> names;
    // The owner prefix tells this window's previews from path.txt and from anything else in the
    // folder.
    for (const auto& entry : std::filesystem::directory_iterator(temporary_))
      if (entry.path().filename().string().starts_with(window_->PreviewOwner().bytes()))
        names.push_back(entry.path().filename().string());
    return names;
  }
  // The file the hand-off file names; "" when there is none.
  std::string HandedOver() const {
    const std::string text = testsupport::ReadFile(temporary_ + "path.txt");
    // The file holds a shell path with a line end, so it is trimmed and turned back into a plain
    // path before it is compared.
    return text.empty() ? std::string() : FolderItem::FromShellPath(String(text).trim()).POSIXPath().toStdString();
  }
  bool WaitForHandOff() {
    return WaitFor([&] { return !HandedOver().empty(); });
  }

  std::string temporary_;
};

TEST_F(PreviewDialogue, TheFoundFileIsCopiedIntoAFileTheWindowMadeAndHandedToThePreview) {
  const RecordId id = Found("jpg", "JPEG Image", 4096, 20000, false);
  window_->StartPreview(id);
  ASSERT_TRUE(WaitForHandOff());

  // One scanner run leaves three lines here: its arguments, the device it was sent, and whether
  // the output file was already there.
  const auto lines = Read("delvescan.in");
  ASSERT_EQ(lines.size(), 3u);
  // The scanner is given the path without an extension and the finished file has one, so the last
  // four characters are cut off to compare the two.
  const std::string file = HandedOver().substr(0, HandedOver().size() - 4);  // without ".jpg"
  // The 4096 and 20000 are the start and length passed to Found above.
  EXPECT_TRUE(
      lines[0].starts_with("-o 4096 -b 512 -l 20000 -h JPEG Image// -t 8388608  -x 11111 -e disk  -a "
                           "/opt/R/Delvelist//"))
      << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" -w -s -p " + file + "//")) << lines[0];
  EXPECT_TRUE(file.starts_with(temporary_ + window_->PreviewOwner().toStdString())) << file;
  EXPECT_EQ(lines[1], "-d /dev/fakedisk//");
  EXPECT_EQ(lines[2], "made") << "the scanner got a file that was there and empty";
  EXPECT_EQ(testsupport::ReadFile(file + ".jpg"), testsupport::ReadFile(tools_ + "preview.bytes"));
  // Two launches are already counted by then, so the preview's is the third and last.
  EXPECT_TRUE(WaitFor([&] { return siblings_->Launches().size() == 3; }));
  EXPECT_EQ(siblings_->Launches().back(), "Peekwell");
  EXPECT_TRUE(WaitFor([&] { return !window_->gAuthenticatedShell2.IsRunning(); })) << "stopped once found";
}

TEST_F(PreviewDialogue, ANewPreviewStopsTheOneStillRunningAndTakesItsPlace) {
  const RecordId first = Found("jpg", "JPEG Image", 4096, 20000, false);
  const RecordId second = Found("pdf", "PDF", 65536, 3000, false);
  // Set before the preview starts, because a process takes over its environment when it is
  // started.
  setenv("FAKE_SCANNER", "hang", 1);
  window_->StartPreview(first);
  ASSERT_TRUE(WaitFor([&] { return ProcessesRunning(kHangingScanner).size() == 1; }, 20000));
  const int scanner = ProcessesRunning(kHangingScanner)[0];
  ASSERT_EQ(PreviewFiles().size(), 1u);
  const std::string firstFile = PreviewFiles()[0];

  // The second scanner must not inherit the order to hang, or no hand-off would ever come.
  unsetenv("FAKE_SCANNER");
  setenv("FAKE_PREVIEW_EXT", "pdf", 1);
  window_->StartPreview(second);
  // No waiting here: the old scanner must be dead by the time StartPreview returns.
  EXPECT_FALSE(Alive(scanner));
  ASSERT_TRUE(WaitForHandOff());
  EXPECT_FALSE(std::filesystem::exists(temporary_ + firstFile));
  EXPECT_EQ(PreviewFiles().size(), 1u);
  EXPECT_TRUE(HandedOver().ends_with(".pdf")) << HandedOver();
  // The hanging scanner got no further than its first two lines, so index 2 is the first line of
  // the second one.
  EXPECT_TRUE(Read("delvescan.in")[2].starts_with("-o 65536 ")) << "the second scanner got the second file";
}

TEST_F(PreviewDialogue, PreviewsThatCannotBeMadeAreRefusedWithAMessage) {
  struct Case {
    const char* name;
    uint64_t length;
    std::function<void()> arrange;
    String message;
  } cases[] = {
      {"larger than ten megabytes", PreviewArguments::kSizeLimit + 1, [] {}, L::kText_FileToLargeToPreview()},
      {"the temporary folder lies on the scanned disk", 1000,
       [this] {
         // A copy of the fixture's sources in which only the temporary folder moves to the scanned
         // partition; other paths are still answered by the original function.
         DiskIdentity::Sources sources = Sources();
         const auto partition = Number(Folder("sdz1"));
         const auto others = sources.fileSystemOf;
         sources.fileSystemOf = [=, this](const std::string& path) -> std::optional<DiskIdentity::DeviceNumber> {
           // Compared without the final "/", so that the folder itself matches as well as the
           // files in it.
           if (path.starts_with(temporary_.substr(0, temporary_.size() - 1))) return partition;
           return others(path);
         };
         window_->diskResolver_ = DiskIdentity::Resolver(sources);
       },
       SalvageTexts::PreviewOnScannedDisk()},
      {"its device is gone", 1000, [this] { window_->resolveSource_ = [](const String&) { return String(); }; },
       SalvageTexts::PreviewDeviceUnreadable()},
  };
  uint64_t start = 4096;
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Arrangements add up: the resolver set by the second case is still in place in the third,
    // which must nevertheless give its own message.
    c.arrange();
    dialogs_.messages.clear();
    dialogs_.AnswerNext();
    // Each case gets a place of its own on the disk: 69632, 135168 and 200704.
    window_->StartPreview(Found("jpg", "JPEG Image", start += 65536, c.length, false));
    EXPECT_EQ(dialogs_.messages, (std::vector<String>{c.message}));
    EXPECT_TRUE(PreviewFiles().empty());
  }
  // A scanner started by mistake gets time to write its first line before its absence is checked.
  Spin(300);
  EXPECT_TRUE(Read("delvescan.in").empty()) << "no scanner was started";
}

TEST_F(PreviewDialogue, NoPreviewFileIsLeftWhenTheWindowCloses) {
  for (const bool running : {false, true}) {
    SCOPED_TRACE(running ? "a preview still running" : "a preview shown");
    if (running) setenv("FAKE_SCANNER", "hang", 1);
    const RecordId id = Found("jpg", "JPEG Image", running ? 8192 : 4096, 20000, false);
    window_->StartPreview(id);
    if (running)
      ASSERT_TRUE(WaitFor([&] { return ProcessesRunning(kHangingScanner).size() == 1; }, 20000));
    else
      ASSERT_TRUE(WaitForHandOff());
    ASSERT_EQ(PreviewFiles().size(), 1u);
    // Empty in the first round, where the scanner has already ended, so the check after closing
    // applies to the second round.
    const std::vector<int> scanners = ProcessesRunning(kHangingScanner);
    const std::string owner = window_->PreviewOwner().toStdString();
    window_->Close();
    for (int pid : scanners) EXPECT_FALSE(Alive(pid));
    for (const auto& entry : std::filesystem::directory_iterator(temporary_))
      EXPECT_FALSE(entry.path().filename().string().starts_with(owner)) << entry.path();
    // The hand-off file must go too, as it would name a preview that no longer exists.
    EXPECT_FALSE(std::filesystem::exists(temporary_ + "path.txt"));
    unsetenv("FAKE_SCANNER");
    // The window was closed above, so the next round needs a new one.
    OpenWindow();
  }
}

}  // namespace
