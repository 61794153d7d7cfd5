// Saving and importing results in the scan window on Qt's offscreen
// platform, with real files: what is written, what comes back, and what a
// damaged file, another device's file, a full disk and Stop leave behind.
#include <QFile>
#include <filesystem>

#include "core/StringRoutines.h"
#include "platform/DevicePaths.h"
#include "results/SavedResultsFormat.h"
#include "tests/results/SavedResultsFixture.h"
#include "ui/scan/TallowmereWindow.h"
#include "tests/scan/ScanWindowSupport.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SmallTmpfs.h"
#include "ui/progress/ProgressWindow.h"

using namespace scantest;
using namespace std::string_literals;

namespace {

namespace fs = std::filesystem;

using savedresultstest::kFixture;

using testsupport::ReadFile;
using testsupport::WriteFile;

// Builds the bytes of one found file through the same AppendRecord the format uses. Records joined
// with + make a results file without a device record. The source "/dev/x" is a filler, because an
// import gives files the window's own device instead.
std::string Record(const std::string& extension, const std::string& type, uint64_t start, uint64_t length) {
  std::string bytes;
  SavedResults::AppendRecord(bytes, {String::FromBytes(extension), String::FromBytes(type), start, length, "/dev/x"});
  return bytes;
}

// The defaulted == compares all five fields, so comparing two vectors of these also checks the
// order of the files and their sources.
struct File {
  std::string extension, type;
  uint64_t start, length;
  std::string source;
  bool operator==(const File&) const = default;
};

// Copies the list row by row into plain strings and numbers, so a snapshot taken before an import
// stays as it was when the window's list changes.
std::vector<File> FilesOf(const TallowmereWindow& window) {
  std::vector<File> files;
  const FoundFiles& found = window.Files();
  for (RecordId id : found)
    files.push_back({found.Extension(id).toStdString(), found.Type(id).toStdString(), found.Start(id), found.Length(id),
                     found.Source(id).toStdString()});
  return files;
}

class SavedResultsWindow : public ScanWindowFixture {
 protected:
  // The answer has to be queued before SaveResults, which asks for the path. The wait only shows
  // that no save thread runs any more, not that the save succeeded, so callers check the file and
  // the messages. A failed ASSERT here leaves this helper alone; the test goes on.
  void Save(TallowmereWindow& window, const std::string& path) {
    TestHooks::AnswerNextDialog(String(path));
    window.SaveResults();
    ASSERT_TRUE(WaitFor([&] { return window.SaveThread.State() == Thread::kNotRunning; }, 60000));
  }
  // Works like Save, with the open dialog and OpenThread. Messages that the import will raise need
  // their answers queued before this call.
  void Import(TallowmereWindow& window, const std::string& path) {
    TestHooks::AnswerNextDialog(String(path));
    window.OpenFile();
    ASSERT_TRUE(WaitFor([&] { return window.OpenThread.State() == Thread::kNotRunning; }, 60000));
  }
  // Joins without a separator, so it relies on the temporary path ending in a slash.
  std::string file(const std::string& name) const { return temp_.path() + name; }
  // The source every imported file gets: the window's own device.
  std::string ThisDevice(const String& bsdName) const {
    // The root device path is preferred; an empty result falls back to the plain device path.
    // Expected sources must be built this way to match what an import writes.
    String path = DevicePaths::RootDevicePath(bsdName, DevicePaths::Entry::Raw);
    if (path.empty()) path = DevicePaths::DevicePath(bsdName, DevicePaths::Entry::Raw);
    return path.toStdString();
  }
};

TEST_F(SavedResultsWindow, OneFileIsSavedAsTheFixtureAfterTheDeviceRecordAndReadBack) {
  auto window = Open("disk7s1");
  // This source belongs to the saving window. The second window below must list its own device
  // instead, which proves that an import does not carry the old source over.
  window->Process_FoundFile("jpg", "JPEG", 66051, 12345, "/dev/rdisk2");
  Save(*window, file("one.dat"));
  // A fatal check, because the next line reads element 0.
  ASSERT_TRUE(TestHooks::DialogRequests().size() == 1);
  const TestHooks::DialogRequest dialog = TestHooks::DialogRequests()[0];
  EXPECT_EQ(dialog.kind, TestHooks::DialogKind::SaveFile);
  EXPECT_TRUE(dialog.suggestedName.startsWith("Example Stick ")) << dialog.suggestedName;
  EXPECT_TRUE(dialog.suggestedName.endsWith(".dat"));
  EXPECT_EQ(dialog.filters, std::vector<String>{"Kestrelmoor Volume Archive (*.dat)"});

  // The size is 8 * 1024 * 1024 = 8388608 bytes, the 8 MiB of the test device. The record is built
  // separately, so the comparison below pins its place at the very front and allows no byte
  // before, between or after.
  const std::string device = ::SavedResults::DeviceRecord({8388608, "", "Example Stick", ""}).bytes();
  EXPECT_EQ(ReadFile(file("one.dat")), device + kFixture);
  EXPECT_TRUE(dialogs_.messages.empty());

  // The fixture alone, as an earlier version wrote it, into another window.
  WriteFile(file("fixture.dat"), kFixture);
  // A different device on purpose: the fixture has no device record to compare with, so no
  // question may appear, and no answer is queued for one.
  auto other = Open("disk7s2");
  Import(*other, file("fixture.dat"));
  EXPECT_EQ(FilesOf(*other), (std::vector<File>{{"jpg", "JPEG", 66051, 12345, ThisDevice("disk7s2")}}));
  EXPECT_EQ(other->ListBox1()->Cell(0, ResultsList::kDescriptionColumn), "JPEG");
  EXPECT_EQ(other->Get<StaticText>("StaticText1")->Text(), "Number of files found: 1");
  EXPECT_TRUE(dialogs_.messages.empty());
  // Both dialogs offer the one document kind by its one name.
  ASSERT_EQ(TestHooks::DialogRequests().size(), 2u);
  EXPECT_EQ(TestHooks::DialogRequests()[1].kind, TestHooks::DialogKind::OpenFile);
  EXPECT_EQ(TestHooks::DialogRequests()[1].filters, std::vector<String>{"Kestrelmoor Volume Archive (*.dat)"});
}

TEST_F(SavedResultsWindow, TenThousandFilesComeBackAsTheyWere) {
  auto window = Open("disk7s1");
  // The two remainders mix the extensions and types into four different pairs. The last file
  // starts at 9999 * 512 = 5119488 and is 10099 bytes long, so it ends at 5129587, inside the 8
  // MiB device; otherwise the import would ask about files past the end.
  for (uint64_t i = 0; i < 10000; ++i)
    window->Process_FoundFile(i % 3 ? "jpg" : "none", i % 2 ? "JPEG" : "Portable Document Format", i * 512, 100 + i,
                              "/dev/x");
  Save(*window, file("many.dat"));
  std::vector<File> saved = FilesOf(*window);
  // The window still lists "/dev/x", but an import sets its own device, so the expected list is
  // adjusted before comparing.
  for (File& f : saved) f.source = ThisDevice("disk7s1");

  auto again = Open("disk7s1");
  again->Process_FoundFile("gif", "GIF", 1, 1, "/dev/x");  // replaced by the import, once the user agrees
  dialogs_.AnswerNext(true);
  Import(*again, file("many.dat"));
  // Equality also shows that the GIF is gone: an import replaces the list and does not append to
  // it.
  EXPECT_EQ(FilesOf(*again), saved);
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_TRUE(dialogs_.messages[0].contains("The 1 files found here have not been saved")) << dialogs_.messages[0];

  // The imported results are in their file: a later import replaces them without a question.
  dialogs_.messages.clear();
  Import(*again, file("many.dat"));
  EXPECT_TRUE(dialogs_.messages.empty());
  EXPECT_EQ(FilesOf(*again), saved);
  EXPECT_EQ(again->Get<StaticText>("StaticText1")->Text(), "Number of files found: 10,000");
}

TEST_F(SavedResultsWindow, DamagedTruncatedAndEmptyFilesChangeNothingAndSaySo) {
  // Two sound records, so that the damaged cases start with data that could be read. An import
  // that kept the readable part would change the list and fail below.
  const std::string good = Record("jpg", "JPEG", 4096, 10) + Record("png", "PNG", 8192, 10);
  // Lengths are four bytes, high byte first. In "length.dat" the value claims 0x7F000000 =
  // 2130706432 bytes, far more than the file has. "other.dat" is well formed but holds no result,
  // so it gets the milder message. The s suffix keeps the zero bytes, at which a plain C string
  // would end.
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"cut.dat", good.substr(0, good.size() - 3), "is damaged, so nothing was imported"},
      {"length.dat", good + "\0\0\0\x04name\x7f\0\0\0"s, "is damaged, so nothing was imported"},
      {"empty.dat", "", "holds no scan results"},
      {"other.dat", "\0\0\0\x04name\0\0\0\x05value"s, "holds no scan results"},
  };
  auto window = Open("disk7s1");
  window->Process_FoundFile("gif", "GIF", 512, 1, "/dev/x");
  window->Process_FoundFile("bmp", "BMP", 1024, 1, "/dev/x");
  // Taken once for all cases: they share one window, so a change made by any case would show up in
  // its own comparison.
  const std::vector<File> before = FilesOf(*window);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(file(c.name), c.bytes);
    dialogs_.AnswerNext();
    Import(*window, file(c.name));
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_TRUE(dialogs_.messages[0].contains(c.message)) << dialogs_.messages[0];
    EXPECT_TRUE(dialogs_.messages[0].contains("The results listed before are kept."));
    // Cleared in each round, so that the count of 1 above holds for every case by itself.
    dialogs_.messages.clear();
    EXPECT_EQ(FilesOf(*window), before);
    EXPECT_EQ(window->ListBox1()->ListCount(), 2);
    // The import button must be usable again after a failed import.
    EXPECT_TRUE(window->Get<PushButton>("PushButton4")->Enabled());
  }
}

TEST_F(SavedResultsWindow, AnotherDevicesResultsAreImportedOnlyAfterTheQuestion) {
  auto window = Open("disk7s1");
  window->Process_FoundFile("gif", "GIF", 512, 1, "/dev/x");
  const std::vector<File> before = FilesOf(*window);
  // 1ull << 40 bytes are 1024 times 2^30, which the message shows as 1,024.00 GB. The ull is
  // needed, since shifting a 32-bit int by 40 is undefined.
  WriteFile(file("other.dat"), ::SavedResults::DeviceRecord({1ull << 40, "SN-77", "Big Disk", ""}).bytes() +
                                   Record("jpg", "JPEG", 4096, 10));

  // Refusing the device question ends the import at once: the question about the unsaved GIF is
  // not reached, so one message is expected.
  dialogs_.AnswerNext(false);  // Cancel
  Import(*window, file("other.dat"));
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_TRUE(dialogs_.messages[0].contains("found on another device (Big Disk, SN-77, 1,024.00 GB)"))
      << dialogs_.messages[0];
  EXPECT_EQ(FilesOf(*window), before);

  dialogs_.AnswerNext(true);
  dialogs_.AnswerNext(true);  // the GIF found here was never saved: replace it
  Import(*window, file("other.dat"));
  // The messages were not cleared after the cancelled try: 1 from then plus 2 from this import
  // make 3.
  EXPECT_EQ(dialogs_.messages.size(), 3u);
  EXPECT_EQ(FilesOf(*window), (std::vector<File>{{"jpg", "JPEG", 4096, 10, ThisDevice("disk7s1")}}));
}

TEST_F(SavedResultsWindow, FilesPastTheDevicesEndAndUnusableNamesAreLeftOutAndCounted) {
  auto window = Open("disk7s1");  // 8 MiB
  // Only the first of five records is usable. The second starts inside the device but ends at
  // 8388600 + 100 = 8388700, 92 bytes past 8388608; the third starts beyond the end. The last two
  // have a slash in the extension and a comma in the type.
  WriteFile(file("mixed.dat"), Record("jpg", "JPEG", 4096, 10) + Record("jpg", "JPEG", 8388600, 100) +
                                   Record("jpg", "JPEG", 9000000, 1) + Record("x/y", "JPEG", 8192, 1) +
                                   Record("png", "PN,G", 8192, 1));
  dialogs_.AnswerNext(true);  // no device record, but files past the end: the question
  dialogs_.AnswerNext(true);  // what was left out
  Import(*window, file("mixed.dat"));
  // The window had no files of its own, so no question about unsaved results comes in between.
  ASSERT_EQ(dialogs_.messages.size(), 2u);
  EXPECT_TRUE(dialogs_.messages[0].contains("2 of these results lie past the end of disk7s1")) << dialogs_.messages[0];
  EXPECT_TRUE(dialogs_.messages[1].contains("2 found files were left out")) << dialogs_.messages[1];
  EXPECT_TRUE(dialogs_.messages[1].contains("2 files lie past the end of this device")) << dialogs_.messages[1];
  EXPECT_EQ(FilesOf(*window), (std::vector<File>{{"jpg", "JPEG", 4096, 10, ThisDevice("disk7s1")}}));
}

TEST_F(SavedResultsWindow, AFullDiskKeepsTheFileSavedBeforeAndSaysSo) {
  const std::string folder = file("small/");
  fs::create_directories(folder);
  testsupport::SmallTmpfs volume(folder, "1m");
  if (!volume.mounted()) GTEST_SKIP() << "cannot mount a 1 MiB tmpfs here (needs root): " << volume.error();
  const std::string old = Record("gif", "GIF", 1, 1);
  // Written after the mount, because a mounted volume hides whatever the folder held before.
  WriteFile(folder + "results.dat", old);

  auto window = Open("disk7s1");
  // 1 MiB shared by 20000 files is about 52 bytes each, so the volume fills only while a record
  // takes more than that. A more compact format would need more files here.
  for (uint64_t i = 0; i < 20000; ++i) window->Process_FoundFile("jpg", "JPEG", i * 256, 100, "/dev/x");
  dialogs_.AnswerNext();
  Save(*window, folder + "results.dat");
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0],
            "The results could not be saved as \"results.dat\". A file saved there before is kept as it "
            "was.\r\rThe disk is full.");
  EXPECT_EQ(ReadFile(folder + "results.dat"), old);
  // The single entry is results.dat, just read above, so a temporary file left behind by the
  // failed save would raise the count.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "nothing half-written left";
  EXPECT_TRUE(window->Get<PushButton>("PushButton4")->Enabled());
}

TEST_F(SavedResultsWindow, StopDuringASaveKeepsTheFileSavedBefore) {
  const std::string old = Record("gif", "GIF", 1, 1);
  WriteFile(file("results.dat"), old);
  auto window = Open("disk7s1");
  // Many files keep the save running long enough for the progress window to be found and its
  // button pushed.
  for (uint64_t i = 0; i < 200000; ++i) window->Process_FoundFile("jpg", "JPEG", i * 16, 10, "/dev/x");
  // The Save helper cannot be used here, since it returns only when the thread has ended and Stop
  // must come before that.
  TestHooks::AnswerNextDialog(String(file("results.dat")));
  dialogs_.AnswerNext();
  window->SaveResults();
  ProgressWindow* progress = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    // The cast gives null for other kinds of window, so progress is set when the wait succeeds,
    // and the ASSERT keeps a null from being used below.
    for (Window* open : Window::OpenWindows())
      if ((progress = dynamic_cast<ProgressWindow*>(open))) return true;
    return false;
  }));
  EXPECT_FALSE(window->Get<PushButton>("PushButton4")->Enabled()) << "no import while the save runs";
  progress->cPushButton()->Push();
  ASSERT_TRUE(WaitFor([&] { return window->SaveThread.State() == Thread::kNotRunning; }, 60000));
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0], "The saving was stopped. A file saved as \"results.dat\" before is kept as it was.");
  EXPECT_EQ(ReadFile(file("results.dat")), old);
  EXPECT_TRUE(window->Get<PushButton>("PushButton4")->Enabled());
}

TEST_F(SavedResultsWindow, NothingToSaveShowsNoDialogAndNoImportDuringAScan) {
  auto window = Open("disk7s1");
  // No answer is queued: with an empty list the save must end before it asks for a path.
  window->SaveResults();
  EXPECT_TRUE(TestHooks::DialogRequests().empty());

  // The flag alone stands for a running scan. The refusal must come before the file dialog, so the
  // only answer queued is for the message.
  window->executing = true;  // a scan runs
  dialogs_.AnswerNext();
  window->OpenFile();
  EXPECT_TRUE(TestHooks::DialogRequests().empty());
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_TRUE(dialogs_.messages[0].contains("can be imported once the task that runs in this window has ended"));
  window->executing = false;
}

}  // namespace
