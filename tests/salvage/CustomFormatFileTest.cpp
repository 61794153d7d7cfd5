// The custom-format file on a real disk: where it lives, what a round trip
// keeps, how unsound files are left alone, a full volume, and the scanner
// reading what the application saved.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/GlobalState.h"
#include "platform/Settings.h"
#include "salvage/CustomFormatFile.h"
#include "tests/support/FileBytes.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/SmallTmpfs.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ToolProcess.h"
#include "tools/common/Sigledger.h"

namespace {

namespace fs = std::filesystem;
using namespace TallowmereFunctions;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Shared by the application's setting and the scanner's settings file in the last test; both must
// hold the same key for the scanner to read the saved formats.
const std::string kKey = "0123456789abcdefghijklmnopqrstuv";

// A definition as the format manager builds it from the pattern tool's findings.
String definition(const std::string& ext, const std::string& start, const std::string& end) {
  // Lines end in CR, the last one included. The start and end patterns are given as hex digits,
  // two for each byte.
  return String("ext:" + ext + "\rmax:2048\rapp:Brackenmoor\ridtype: idfrom:0 id:" + start +
                "\ridlast: idextra:0\r\t\tidto:-1\r\t\tid:" + end + "\r");
}

// Tells whether a file was replaced: one moved over the old path has another inode number, while a
// file left alone keeps its own.
struct Inode {
  ino_t number = 0;
  bool operator==(const Inode&) const = default;
};
// A failed stat gives number 0, so two missing files compare equal. Use it together with a check
// that the file is there.
Inode inodeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? Inode{info.st_ino} : Inode{};
}
// The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky. A
// missing file gives -1, which no real mode equals.
int modeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// The name and data lists are globals that outlive a test, so each test starts by emptying them
// and by pointing the settings folder and the key at its own values.
class CustomFormatFile : public ::testing::Test {
 protected:
  void SetUp() override {
    useConfig(config_.path());
    Settings::Override(ledger::kKeySetting, kKey);
    gKestrelmoorGlobals1::gCDBuild = false;
    Salvage_CustomTypesName.clear();
    Salvage_CustomTypesData.clear();
  }
  // Undoes the process-wide key override and environment variable, which would otherwise reach the
  // tests that run next.
  void TearDown() override {
    Settings::ClearOverrides();
    unsetenv("XDG_CONFIG_HOME");
  }
  // Both settings must change together: file() works out the expected path from the member, while
  // the code under test finds its folder through the environment.
  void useConfig(const std::string& path) {
    configPath_ = path;
    setenv("XDG_CONFIG_HOME", path.c_str(), 1);
  }
  // No slash is added, so the config path has to end in one.
  std::string folder() const { return configPath_ + "Lanternquay"; }
  std::string file() const { return folder() + "/Sigledger"; }
  // The lists run in parallel: the name at an index belongs to the definition at the same index,
  // so both must have the same length.
  void setLists(std::vector<String> names, std::vector<String> data) {
    Salvage_CustomTypesName = std::move(names);
    Salvage_CustomTypesData = std::move(data);
  }

  // The space and the two UTF-8 bytes of an accented letter make every path in these tests one
  // that careless quoting or conversion would break.
  testsupport::TempFolder config_{"lq config \xC3\xA9"};
  std::string configPath_;
  testsupport::MessageRecorder messages_;
};

TEST_F(CustomFormatFile, FirstUseCreatesAnEmptyPrivateFile) {
  FolderItem item = FS_GetPatternTypes();
  EXPECT_EQ(item.POSIXPath().bytes(), file());
  ASSERT_TRUE(fs::exists(file()));
  EXPECT_EQ(fs::file_size(file()), 0u);
  EXPECT_EQ(modeOf(file()), 0600);
  EXPECT_EQ(modeOf(folder()), 0700);
  // Filled beforehand so that the empty lists below come from the load and not from SetUp.
  setLists({"stale"}, {"ext:x\r"});
  Salvage_GetCustomTypesData();
  EXPECT_TRUE(Salvage_CustomTypesName.empty());
  EXPECT_TRUE(Salvage_CustomTypesData.empty());
  EXPECT_TRUE(Salvage_CustomTypesFileMayBeReplaced());
  EXPECT_TRUE(messages_.messages().empty());

  // Nothing changed: the empty file is not rewritten.
  EXPECT_TRUE(Salvage_PutCustomTypesData());
  // A sealed file starts with a header even when it lists little, so a size of 0 proves that
  // nothing was written.
  EXPECT_EQ(fs::file_size(file()), 0u);
}

TEST_F(CustomFormatFile, BootDiscModeCreatesNothing) {
  gKestrelmoorGlobals1::gCDBuild = true;
  // In this mode the path is still worked out, so the item is not null, but neither the file nor
  // anything at its place is made.
  FolderItem item = FS_GetPatternTypes();
  EXPECT_FALSE(item.IsNull());
  EXPECT_FALSE(item.Exists());
  gKestrelmoorGlobals1::gCDBuild = false;
}

TEST_F(CustomFormatFile, RoundTripKeepsTheListsAsTheReaderReadsThem) {
  const String jpeg = definition("jpg", "FFD8FFE0", "FFD9");
  // Six entries go in and five come back. In the first name the two bytes of the accented letter
  // become two dots and the three of the symbol become three: "Caf.. ...". First Twin and Second
  // Twin share one definition, so only the later name stays, after Plain.
  setLists({String("Caf\xC3\xA9 \xE2\x98\x95"), "", "First Twin", "Plain", "Second Twin", "Gaps"},
           {definition("cafe", "CAFE", "BABE"), definition("tar", "7573746172", "00"), jpeg, "ext:txt\rmax:16", jpeg,
            "ext:gap\r\r\rmax:16\r\r"});
  ASSERT_TRUE(Salvage_PutCustomTypesData());
  const std::string sealed = ReadFile(file());
  EXPECT_EQ(sealed.substr(0, 4), "SLG1");
  // The definitions contain this word in clear text, so its absence shows that the content was
  // sealed.
  EXPECT_EQ(sealed.find("Brackenmoor"), std::string::npos);
  EXPECT_EQ(modeOf(file()), 0600);

  // Loading must replace the lists; an entry left from here would show up in the comparison.
  setLists({"left over"}, {"ext:old\r"});
  Salvage_GetCustomTypesData();
  // Non-ASCII bytes become dots, an empty name "Unknown", the later of two
  // equal definitions wins and moves to the end, empty lines go, and a
  // definition without its last CR gets one.
  EXPECT_EQ(Salvage_CustomTypesName, (std::vector<String>{"Caf.. ...", "Unknown", "Plain", "Second Twin", "Gaps"}));
  EXPECT_EQ(Salvage_CustomTypesData,
            (std::vector<String>{definition("cafe", "CAFE", "BABE"), definition("tar", "7573746172", "00"),
                                 "ext:txt\rmax:16\r", jpeg, "ext:gap\rmax:16\r"}));
  EXPECT_TRUE(messages_.messages().empty());

  // What was read is what the file holds: putting it back changes nothing on
  // disk; a real change is written.
  const auto before = inodeOf(file());
  ASSERT_TRUE(Salvage_PutCustomTypesData());
  EXPECT_EQ(ReadFile(file()), sealed);
  // Equal bytes alone could also come from a fresh file with the same content; the unchanged inode
  // rules out such a replacement.
  EXPECT_EQ(inodeOf(file()), before);
  // A changed name alone, with the definitions as they were, must count as a change worth writing.
  Salvage_CustomTypesName[0] = "Cafe";
  ASSERT_TRUE(Salvage_PutCustomTypesData());
  EXPECT_NE(ReadFile(file()), sealed);
  Salvage_GetCustomTypesData();
  EXPECT_EQ(Salvage_CustomTypesName.front().bytes(), "Cafe");
  EXPECT_EQ(Salvage_CustomTypesName.size(), 5u);
}

// Files the application cannot trust: it lists nothing, says so once, and
// keeps the file byte for byte until the user chooses to replace it.
TEST_F(CustomFormatFile, UnsoundFilesAreLeftUntouchedAndToldOnce) {
  const std::string plain = "filetype:\rname:Harbour Log\r" + definition("hlg", "484C4F47", "454E44").bytes() + "\r";
  const std::string sealed = *ledger::SealLedger(plain, kKey);
  std::string flipped = sealed;
  // Flips the lowest bit of one byte in the middle. The length stays the same, so only a check of
  // the content can notice it.
  flipped[sealed.size() / 2] ^= 1;
  // The other key has the same 32 characters in reverse, so it fails as a key and not by its
  // length. The sealed note opens with the right key but holds no format, and the plain text holds
  // a sound format but no seal; both must be refused, unlike an empty file.
  struct Case {
    const char* what;
    std::string bytes;
  } const cases[] = {
      {"another key", *ledger::SealLedger(plain, "vutsrqponmlkjihgfedcba9876543210")},
      {"one byte changed", flipped},
      {"cut short", sealed.substr(0, sealed.size() - 5)},
      {"only the header", sealed.substr(0, 10)},
      {"sealed, but no records", *ledger::SealLedger("a note, not formats", kKey)},
      {"plain text", plain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own folder and so a file not reported before. That is why every case can
    // expect one message although repeated loads of the same file stay silent.
    testsupport::TempFolder config("lq config");
    useConfig(config.path());
    fs::create_directories(folder());
    WriteFile(file(), c.bytes);

    messages_.Expect(1);
    setLists({"stale"}, {"ext:x\r"});
    Salvage_GetCustomTypesData();
    Salvage_GetCustomTypesData();  // the format manager reloads often: still one message
    EXPECT_TRUE(Salvage_CustomTypesName.empty());
    EXPECT_TRUE(Salvage_CustomTypesData.empty());
    EXPECT_FALSE(Salvage_CustomTypesFileMayBeReplaced());
    EXPECT_NE(Salvage_CustomTypesLoadProblem().bytes(), "");

    setLists({"New"}, {definition("new", "4E4557", "00")});
    // Refused without a second message, because the user was already told during the load.
    EXPECT_FALSE(Salvage_PutCustomTypesData());
    EXPECT_EQ(ReadFile(file()), c.bytes);

    // The user's consent is what unlocks the file: the same save that failed above now succeeds,
    // and the reload reads the new list.
    Salvage_AllowReplacingCustomTypesFile();
    EXPECT_TRUE(Salvage_CustomTypesFileMayBeReplaced());
    EXPECT_TRUE(Salvage_PutCustomTypesData());
    Salvage_GetCustomTypesData();
    EXPECT_EQ(Salvage_CustomTypesName, std::vector<String>{"New"});
    EXPECT_EQ(messages_.unanswered(), 0);
  }
  // One message for each of the six cases, in their order; the first is read below.
  ASSERT_EQ(messages_.messages().size(), std::size(cases));
  EXPECT_EQ(messages_.messages()[0].rfind("The file that keeps the file formats you added could not be read", 0), 0u);
}

TEST_F(CustomFormatFile, AFileNeverLoadedIsNotReplacedUnseen) {
  fs::create_directories(folder());
  WriteFile(file(), "damaged");
  messages_.Expect(1);
  setLists({"New"}, {"ext:new\r"});
  // Nothing was loaded before, so the save itself has to look at the existing file, find it
  // unsound and report it.
  EXPECT_FALSE(Salvage_PutCustomTypesData());
  EXPECT_EQ(ReadFile(file()), "damaged");
  EXPECT_EQ(messages_.messages().size(), 1u);
}

TEST_F(CustomFormatFile, FullVolumeKeepsTheOldFileAndSaysSo) {
  fs::create_directories(folder());
  testsupport::SmallTmpfs volume(folder(), "1m");
  if (!volume.mounted()) GTEST_SKIP() << "cannot mount a 1 MiB tmpfs here (needs root): " << volume.error();
  setLists({"Small"}, {definition("sml", "534D4C", "00")});
  ASSERT_TRUE(Salvage_PutCustomTypesData());
  const std::string before = ReadFile(file());
  {
    std::ofstream filler(folder() + "/filler", std::ios::binary);
    const std::string block(4096, 'x');
    // The flush pushes each block to the volume at once, so the loop ends when the volume is full
    // and not later, when a buffer is emptied. The braces close the file before the save.
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }
  messages_.Expect(1);
  // 64 KiB of text needs far more room than the filler left, so writing the new file must fail.
  setLists({"Small", "Large"}, {definition("sml", "534D4C", "00"), String(std::string(64 * 1024, 'A'))});
  EXPECT_FALSE(Salvage_PutCustomTypesData());
  EXPECT_EQ(ReadFile(file()), before);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder())) names.push_back(entry.path().filename().string());
  // Directory order is not defined, so the names are sorted; the capital S comes before the small
  // f.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Sigledger", "filler"})) << "no half-written file is left";
  ASSERT_EQ(messages_.messages().size(), 1u);
  EXPECT_EQ(messages_.messages()[0],
            "The file formats you added could not be saved. The file saved before is kept as it was.\r\rThe disk is "
            "full.");
}

// What the application saves is what the scanner reads with -c.
TEST_F(CustomFormatFile, TheScannerFindsFilesOfASavedFormat) {
  // The hex digits spell the bytes used below: 484C4F470102 is HLOG followed by 1 and 2, and
  // 454E444C4F47 is ENDLOG.
  setLists({"Harbour Log"}, {definition("hlg", "484C4F470102", "454E444C4F47")});
  ASSERT_TRUE(Salvage_PutCustomTypesData());

  testsupport::TempFolder work("lq scan");
  WriteFile(work / "settings.ini", "CustomFormatKey=" + kKey + "\n");
  const std::string log = "HLOG\x01\x02" + std::string(3000, 'q') + "ENDLOG";
  // The log starts at byte 1024, the third 512-byte block, and is 6 + 3000 + 6 = 3012 bytes long.
  // The filler bytes on both sides match neither pattern.
  const std::string image = std::string(1024, '\x11') + log + std::string(4096, '\x22');
  WriteFile(work / "img", image);

  // The tool gets the key only through this settings file, so it must be written before the tool
  // starts.
  tooltest::Session tool(tooltest::ToolPath("Delvescan"), {}, tooltest::Session::Mode::Pipes,
                         {"LQ_SETTINGS_FILE=" + (work / "settings.ini")});
  ASSERT_EQ(tool.line(), "Delvemark,prompt:");
  const std::string size = std::to_string(image.size());
  tool.sendLine("-v -o 0 -l " + size + " -t " + size + " -b 512 -x 000101 -e disk -a " +
                tooltest::ToolPath("Delvelist") + "// -c " + file() + "//");
  ASSERT_EQ(tool.line(), "Delvemark,SourceFile,prompt:");
  tool.sendLine("-d " + (work / "img") + "//");
  std::vector<std::string> found;
  // Ends at the next prompt, or when the tool's output ends and line() gives nothing, so a tool
  // that quits early fails the count below and does not hang here.
  for (auto line = tool.line(); line && *line != "Delvemark,prompt:"; line = tool.line())
    if (line->find(",filefound,") != std::string::npos) found.push_back(*line);
  ASSERT_EQ(found.size(), 1u);
  // Compares only the beginning of the line: start 1024, length 3012, extension and name. What
  // follows is left open.
  EXPECT_EQ(found[0].rfind("Delvemark,1024,filefound," + std::to_string(log.size()) + ",hlg,Harbour Log,", 0), 0u)
      << found[0];
  tool.sendLine("q");
}

}  // namespace
