/*
 * Plays the application's side of the scanner's line protocol. The tests start the scanner as a
 * child process, read its argument prompt, send an argument line, answer the source prompt with a
 * -d line and compare what comes back with images whose contents they planted themselves. A reply
 * must be read before the next line is sent, so prompts are mostly checked with ASSERT: once one
 * is missed, later replies would be matched against the wrong question. One process serves several
 * argument lines until q, the end of its input or an interrupt ends it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>

#include "tests/tools_delvescan/ProtocolSupport.h"
#include "tests/tools_delvescan/ScanSupport.h"
#include "tests/support/ToolProcess.h"
#include "tools/common/CustomFormat.h"
#include "tools/common/Sigledger.h"
#include "tools/delvescan/samples/Samples.h"

namespace delvescan {
namespace {

using testing::Fields;
using testing::FileFound;
using testing::ListArg;
using testing::ParseFound;
using testing::PreviewLine;
using testing::ReadAll;
using testing::ResourcesDir;
using testing::ScannerPath;
using testing::TempDir;
using tooltest::Session;

// A small image whose path holds blanks and commas, as device paths may.
struct SmallImage {
  // Must stay before path: members are initialised in the order of declaration, and path is built
  // from dir.
  TempDir dir;
  std::string path = dir / "my disk, copy 1.img";
  std::vector<samples::Planted> planted;
  uint64_t size = 0;
  SmallImage() {
    samples::ImageBuilder b(path, 42);
    for (const char* kind : {"jpeg", "png", "pdf", "docx", "mp3", "sqlite"}) {
      // Aligning and then adding 1 to 8 whole sectors, 512 to 4096 bytes, puts each planted file
      // at a multiple of 512. The scan without the byte-by-byte flag is expected to find them too,
      // so they may not start in mid-sector.
      b.align(512);
      b.noise(512 * (1 + b.rng()() % 8));
      // The returned record keeps where the file was put and how long it is; the tests compare the
      // scanner's reports with it. Order in the vector is order in the image.
      planted.push_back(b.plant(kind, 20000 + b.rng()() % 50000));
      b.noise(3000);
    }
    // The last gap of 3000 bytes is no whole number of sectors (5 * 512 + 440), so the image is
    // rounded up before its size is taken for -l and -t.
    b.align(512);
    size = b.position();
  }
};

TEST(Protocol, ListsTheFormatsOfTheFlaggedCategories) {
  auto formats = BuiltInFormats();
  auto list = DefaultFormatList(formats);
  // All five flags together, then each one alone, each in a fresh process.
  for (const std::string flags : {"11111", "00010", "01000", "00100", "00001", "10000"}) {
    Session tool(ScannerPath());
    ASSERT_EQ(tool.next(), "Delvemark,prompt:");
    tool.sendLine("-x " + flags + " -e disk" + ListArg() + " -z");
    ASSERT_EQ(tool.next(), "Delvemark,1,TypesList,Start");
    std::set<std::string> got;
    // Leaves only at the End line or through a failed assertion: a line such as <eof> has one
    // field instead of four, so a scanner that dies cannot keep the loop going.
    for (;;) {
      auto l = tool.next();
      if (l == "Delvemark,1,TypesList,End") break;
      auto f = Fields(l);
      ASSERT_EQ(f.size(), 4u) << l;
      ASSERT_EQ(f[2], "FileType") << l;
      got.insert(f[3]);
    }
    // The expected names come from the formats built into the test, while the scanner is given the
    // list file with -a; the two agree only as long as that file matches the built-in formats,
    // which the next test checks.
    std::set<std::string> want;
    for (const auto& [id, k] : list)
      if (CategoryAdmitted(flags, k.category)) want.insert(k.name);
    EXPECT_EQ(got, want) << flags;
    // No source prompt in list mode: straight back to the argument prompt.
    EXPECT_EQ(tool.next(), "Delvemark,prompt:");
    tool.sendLine("q");
    EXPECT_EQ(tool.next(), "Delvemark,0,Finished");
    EXPECT_EQ(tool.next(), "<eof>");
    EXPECT_EQ(tool.wait(), 0);
  }
}

TEST(Protocol, TheShippedFormatListNamesEveryKindOnce) {
  auto formats = BuiltInFormats();
  // Compared byte for byte, so a format added or renamed in the code needs the shipped file
  // written anew.
  EXPECT_EQ(ReadAll(ResourcesDir() + "Delvelist"), FormatListText(formats));
  auto list = ReadFormatList(ResourcesDir() + "Delvelist");
  ASSERT_TRUE(list);
  std::set<std::string> names;
  size_t kinds = 0;
  for (const auto& f : formats) kinds += f->info().kinds.size();
  // The parsed list must hold as many entries as all formats have kinds together: none may get
  // lost or merged in reading.
  EXPECT_EQ(list->size(), kinds);
  for (const auto& [id, k] : *list) {
    // The type name stands in the middle of the comma-separated found-file line. A comma in it
    // would shift the length and exact fields that ParseFound picks by position.
    EXPECT_EQ(k.name.find(','), std::string::npos) << k.name;
    EXPECT_TRUE(names.insert(k.name).second) << "twice: " << k.name;
  }
}

// The entire-device line exactly as the scan window builds it (two blanks
// before -a, the sixth flag for byte by byte).
TEST(Protocol, EntireDeviceScanReportsFilesProgressAndTheEnd) {
  SmallImage img;
  for (bool slow : {true, false}) {
    Session tool(ScannerPath());
    ASSERT_EQ(tool.next(), "Delvemark,prompt:");
    std::string n = std::to_string(img.size);
    // Both runs set only the fourth of the five category flags, and that one must be enough to
    // find all six planted kinds.
    tool.sendLine("-v -o 0 -l " + n + " -t " + n + " -b 512 -x " + (slow ? "000101" : "00010") + " -e disk " +
                  ListArg());
    ASSERT_EQ(tool.next(), "Delvemark,SourceFile,prompt:");
    // The closing // marks the end of a value that may itself hold blanks, as this path does.
    tool.sendLine("-d " + img.path + "//");
    auto lines = tool.until("Delvemark,prompt:");
    std::vector<FileFound> found;
    std::string lastProgress;
    for (const auto& l : lines) {
      if (l.find(",filefound,") != std::string::npos) {
        // The comma in the image's path gives the line an eleventh field. ParseFound therefore
        // takes everything after the ninth comma as the source and accepts it only if its size
        // equals the count in the eighth field.
        auto f = ParseFound(l);
        ASSERT_TRUE(f) << l;
        EXPECT_EQ(f->source, img.path);
        found.push_back(*f);
      }
      // 13 is the length of ",FilesCreated". Only the last such line is kept, as the number of
      // progress lines on the way is left open; the final one must name the whole image.
      if (l.size() > 13 && l.compare(l.size() - 13, 13, ",FilesCreated") == 0) lastProgress = l;
    }
    EXPECT_EQ(lastProgress, "Delvemark," + n + ",FilesCreated");
    ASSERT_EQ(found.size(), img.planted.size()) << ::testing::PrintToString(lines);
    // Files must be reported in the order they lie in the image, since found and planted are
    // matched by index.
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].start, img.planted[i].start);
      EXPECT_EQ(found[i].length, img.planted[i].length);
      EXPECT_EQ(found[i].ext, img.planted[i].sample == "jpeg" ? "jpg" : found[i].ext);
    }
    EXPECT_EQ(found[0].type, "JPEG Image");
    // A docx is a zip archive inside, so this also shows that the scanner reports the more exact
    // kind and not just a zip.
    EXPECT_EQ(found[3].ext, "docx");
    tool.sendLine("q");
    EXPECT_EQ(tool.next(), "Delvemark,0,Finished");
    EXPECT_EQ(tool.wait(), 0);
  }
}

// Free-space segments: one argument line each, progress summed over the whole
// run and advanced by each segment's full length, starts on the device.
TEST(Protocol, SegmentsAddUpAndStayInsideTheirRanges) {
  SmallImage img;
  const auto& a = img.planted[1];
  const auto& b = img.planted[4];
  struct Segment {
    // Dividing and multiplying by 512 rounds a start down to its sector, 5000 to 4608 for example;
    // the planted starts are multiples of 512 already and stay as they are.
    uint64_t start, length;
  } segs[] = {{a.start / 512 * 512, 100000}, {b.start / 512 * 512, img.size}};  // the second runs past -t
  Session tool(ScannerPath());
  ASSERT_EQ(tool.next(), "Delvemark,prompt:");
  // Carried across both argument lines, because the same process serves them and its progress does
  // not begin again at zero.
  uint64_t total = 0;
  std::vector<uint64_t> starts;
  for (const auto& s : segs) {
    tool.sendLine("-v -o " + std::to_string(s.start) + " -b 512 -l " + std::to_string(s.length) +
                  " -x 00010 -e disk  -t " + std::to_string(img.size) + " " + ListArg());
    ASSERT_EQ(tool.next(), "Delvemark,SourceFile,prompt:");
    tool.sendLine("-d " + img.path + "//");
    auto lines = tool.until("Delvemark,prompt:");
    for (const auto& l : lines)
      if (auto f = ParseFound(l)) {
        starts.push_back(f->start);
        // Reported starts are offsets on the device, not within the segment. Only the start is
        // held to the range; the file's end is not checked here.
        EXPECT_GE(f->start, s.start);
        EXPECT_LT(f->start, s.start + s.length);
      }
    // With an image of 300000 bytes, a first segment at 25600 adds 100000, and a second one at
    // 204800 adds min(300000, 95200) = 95200, so the last progress line must say 195200.
    total += std::min(s.length, img.size - s.start);  // what was read: not past the device's end
    // The last line is the prompt that until waited for, so the final progress line is the one
    // before it.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Delvemark," + std::to_string(total) + ",FilesCreated");
  }
  EXPECT_NE(std::find(starts.begin(), starts.end(), a.start), starts.end());
  EXPECT_NE(std::find(starts.begin(), starts.end(), b.start), starts.end());
  // The first planted file lies before both segments; a report of it would mean that reading began
  // ahead of -o.
  EXPECT_EQ(std::find(starts.begin(), starts.end(), img.planted[0].start), starts.end());
  tool.sendLine("q");
  EXPECT_EQ(tool.next(), "Delvemark,0,Finished");
}

TEST(Protocol, EndOfInputFinishesOnceAndCRLFIsOneLineEnd) {
  {
    Session tool(ScannerPath());
    ASSERT_EQ(tool.next(), "Delvemark,prompt:");
    // With no more input the scanner must end as it does on q, and the <eof> straight after shows
    // that Finished was written just once.
    tool.closeInput();
    EXPECT_EQ(tool.next(), "Delvemark,0,Finished");
    EXPECT_EQ(tool.next(), "<eof>");
    EXPECT_EQ(tool.wait(), 0);
  }
  {
    Session tool(ScannerPath());
    ASSERT_EQ(tool.next(), "Delvemark,prompt:");
    // The carriage return comes before the line end that sendLine adds. Kept as text it would
    // spoil the -z switch; taken as a line end of its own it would make an empty extra line.
    tool.sendLine("-x 10000 -e disk" + ListArg() + " -z\r");
    auto lines = tool.until("Delvemark,1,TypesList,End");
    // Exactly one prompt may follow: a second one would be read in place of Finished below.
    EXPECT_EQ(tool.next(), "Delvemark,prompt:");
    tool.sendLine("q\r");
    EXPECT_EQ(tool.next(), "Delvemark,0,Finished");
    EXPECT_EQ(tool.next(), "<eof>");
  }
}

TEST(Protocol, AnUnopenableSourceIsFatalButThePromptComesBack) {
  TempDir dir;
  Session tool(ScannerPath());
  ASSERT_EQ(tool.next(), "Delvemark,prompt:");
  // The source prompt comes before the source is known, so these arguments are accepted and the
  // failure can only show after the -d line.
  tool.sendLine("-v -o 0 -l 1000 -t 1000 -b 512 -x 00010 -e disk " + ListArg());
  ASSERT_EQ(tool.next(), "Delvemark,SourceFile,prompt:");
  tool.sendLine("-d " + (dir / "missing") + "//");
  auto l = tool.next();
  // Only the start of the line is compared; the wording after it is left open.
  EXPECT_EQ(l.rfind("FATALDISKERROR:", 0), 0u) << l;
  EXPECT_EQ(tool.next(), "Delvemark,prompt:");
  // A folder is no device: refused at once rather than read as bad blocks.
  tool.sendLine("-v -o 0 -l 1000 -t 1000 -b 512 -x 00010 -e disk " + ListArg());
  ASSERT_EQ(tool.next(), "Delvemark,SourceFile,prompt:");
  tool.sendLine("-d " + dir.folder() + "//");
  l = tool.next();
  EXPECT_EQ(l.rfind("FATALDISKERROR:", 0), 0u) << l;
  EXPECT_EQ(tool.next(), "Delvemark,prompt:");
  // Bad arguments are answered before any source is asked for, so no -d line is sent here.
  tool.sendLine("-o 12 -l x");  // malformed: reported, and the prompt comes back
  EXPECT_EQ(tool.next().rfind("Delvemark,0,ArgumentError,", 0), 0u);
  EXPECT_EQ(tool.next(), "Delvemark,prompt:");
  tool.sendLine("q");
  EXPECT_EQ(tool.next(), "Delvemark,0,Finished");
}

// The preview line as the results list builds it.
TEST(Protocol, PreviewWritesTheFileThenReportsIt) {
  SmallImage img;
  TempDir out;
  const auto& p = img.planted[0];  // the JPEG
  Session tool(ScannerPath());
  ASSERT_EQ(tool.next(), "Delvemark,prompt:");
  tool.sendLine(PreviewLine(p.start, p.length, "JPEG Image", img.size, out / "789012347891"));
  ASSERT_EQ(tool.next(), "Delvemark,SourceFile,prompt:");
  tool.sendLine("-d " + img.path + "//");
  auto l = tool.next();
  auto f = ParseFound(l);
  ASSERT_TRUE(f) << l;
  EXPECT_EQ(f->start, p.start);
  EXPECT_EQ(f->length, p.length);
  EXPECT_EQ(f->ext, "jpg");
  EXPECT_EQ(f->type, "JPEG Image");
  // Read as soon as the report has arrived and before the next prompt is awaited, so the file must
  // be complete by the time its line is written.
  EXPECT_EQ(ReadAll(out / "789012347891"), ReadAll(img.path).substr(p.start, p.length));
  EXPECT_EQ(tool.next(), "Delvemark,prompt:");

  // A link put where the preview file goes is not followed.
  std::filesystem::remove(out / "789012347891");
  // The unnamed stream closes at the end of the statement, so the text is in the file before the
  // scanner is asked to write.
  std::ofstream(out / "victim") << "keep me";
  std::filesystem::create_symlink(out / "victim", out / "789012347891");
  tool.sendLine(PreviewLine(p.start, p.length, "JPEG Image", img.size, out / "789012347891"));
  ASSERT_EQ(tool.next(), "Delvemark,SourceFile,prompt:");
  tool.sendLine("-d " + img.path + "//");
  EXPECT_EQ(tool.next().rfind("Delvemark,0,Error,", 0), 0u);
  // Unchanged text shows that the link's target was not even emptied before the refusal.
  EXPECT_EQ(ReadAll(out / "victim"), "keep me");
  EXPECT_EQ(tool.next(), "Delvemark,prompt:");
  tool.sendLine("q");
  EXPECT_EQ(tool.next(), "Delvemark,0,Finished");
}

// Custom formats come from the sealed custom-format file, opened with the key
// setting, and are reported under their record's name.
TEST(Protocol, CustomFormatsAreFoundUnderTheirNames) {
  TempDir dir;
  const std::string key = "0123456789abcdefghijklmnopqrstuv";
  std::ofstream(dir / "settings.ini") << "CustomFormatKey=" << key << "\n";
  ledger::CustomFormat withEnd;
  withEnd.name = "Harbour Log";
  withEnd.ext = "hlg";
  withEnd.starts = {{0, {'H', 'L', 'O', 'G', 0x01, 0x02}}};
  // The 2 counts the bytes that still belong to the file after the end identifier: the log below
  // closes with ENDLOG and then xy, which makes 6 + 3000 + 8 = 3014 bytes.
  withEnd.ends = {{2, {'E', 'N', 'D', 'L', 'O', 'G'}}};
  ledger::CustomFormat noEnd;
  noEnd.name = "Tide Table";
  noEnd.maxKB = 4;
  // The identifier stands 4 bytes into the file, so the file starts 4 bytes before the match: TIDE
  // lies at 6018 in the image and the report must say 6014.
  noEnd.starts = {{4, {'T', 'I', 'D', 'E', 0x7F}}};
  auto sealed = ledger::SealLedger(ledger::RecordText(withEnd) + ledger::RecordText(noEnd), key);
  ASSERT_TRUE(sealed);
  std::ofstream(dir / "Sigledger", std::ios::binary) << *sealed;

  samples::Rng rng(8);
  std::string log = "HLOG\x01\x02" + samples::Noise(3000, rng) + "ENDLOGxy";
  // The length 9 has to be given, as the literal starts with zero bytes and would otherwise end at
  // once. The 9000 bytes of noise behind it leave room for the 4096-byte bound to be what ends the
  // file.
  std::string image = samples::Noise(1000, rng) + log + samples::Noise(2000, rng) + std::string("\0\0\0\0TIDE\x7F", 9) +
                      samples::Noise(9000, rng);
  std::ofstream(dir / "img", std::ios::binary) << image;

  // The key reaches the scanner through the settings file named in its environment; the argument
  // line carries only the path of the sealed file.
  Session tool(ScannerPath(), {}, Session::Mode::Pipes, {"LQ_SETTINGS_FILE=" + (dir / "settings.ini")});
  ASSERT_EQ(tool.next(), "Delvemark,prompt:");
  // The sixth flag is needed here: the log starts at 1000, which is no multiple of 512.
  tool.sendLine("-v -o 0 -l " + std::to_string(image.size()) + " -t " + std::to_string(image.size()) +
                " -b 512 -x 000101 -e disk " + ListArg() + " -c " + (dir / "Sigledger") + "//");
  ASSERT_EQ(tool.next(), "Delvemark,SourceFile,prompt:");
  tool.sendLine("-d " + (dir / "img") + "//");
  std::vector<FileFound> found;
  for (const auto& l : tool.until("Delvemark,prompt:"))
    if (auto f = ParseFound(l)) found.push_back(*f);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].type, "Harbour Log");
  EXPECT_EQ(found[0].ext, "hlg");
  EXPECT_EQ(found[0].start, 1000u);
  EXPECT_EQ(found[0].length, log.size());
  EXPECT_TRUE(found[0].exact);
  EXPECT_EQ(found[1].type, "Tide Table");
  // noEnd sets no extension, and the scanner reports that as the word none.
  EXPECT_EQ(found[1].ext, "none");
  EXPECT_EQ(found[1].start, 1000 + log.size() + 2000);
  EXPECT_EQ(found[1].length, 4096u);  // no end identifier: its bound
  EXPECT_FALSE(found[1].exact);
  tool.sendLine("q");
  EXPECT_EQ(tool.next(), "Delvemark,0,Finished");
}

// A custom-format file sealed with another key: the scan runs with the
// built-in formats and one line says why the custom ones are missing.
TEST(Protocol, ACustomFormatFileWithAnotherKeyIsReportedAndSkipped) {
  TempDir dir;
  std::ofstream(dir / "settings.ini") << "CustomFormatKey=0123456789abcdefghijklmnopqrstuv\n";
  ledger::CustomFormat def;
  def.name = "Harbour Log";
  def.starts = {{0, {'H', 'L', 'O', 'G'}}};
  auto sealed = ledger::SealLedger(ledger::RecordText(def), "vutsrqponmlkjihgfedcba9876543210");
  ASSERT_TRUE(sealed);
  std::ofstream(dir / "Sigledger", std::ios::binary) << *sealed;
  samples::Rng rng(2);
  // The identifier is there to be found, so the absence of found-file lines below shows that the
  // custom format was really left out.
  std::string image = samples::Noise(512, rng) + "HLOG" + samples::Noise(4000, rng);
  std::ofstream(dir / "img", std::ios::binary) << image;
  Session tool(ScannerPath(), {}, Session::Mode::Pipes, {"LQ_SETTINGS_FILE=" + (dir / "settings.ini")});
  ASSERT_EQ(tool.next(), "Delvemark,prompt:");
  tool.sendLine("-v -o 0 -l " + std::to_string(image.size()) + " -b 512 -x 000101 -e disk " + ListArg() + " -c " +
                (dir / "Sigledger") + "//");
  ASSERT_EQ(tool.next(), "Delvemark,SourceFile,prompt:");
  tool.sendLine("-d " + (dir / "img") + "//");
  auto lines = tool.until("Delvemark,prompt:");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("Delvemark,0,Warning,", 0), 0u) << lines[0];
  for (const auto& l : lines) EXPECT_EQ(l.find(",filefound,"), std::string::npos) << l;
  // Progress up to 512 + 4 + 4000 = 4516 shows that the scan ran to the end in spite of the
  // warning.
  EXPECT_EQ(lines[lines.size() - 2], "Delvemark," + std::to_string(image.size()) + ",FilesCreated");
  tool.sendLine("q");
  EXPECT_EQ(tool.next(), "Delvemark,0,Finished");
}

// Runs one scan of `image` with the custom-format file at `custom` and
// returns its lines up to the next prompt.
std::vector<std::string> ScanWithCustomFile(const TempDir& dir, const std::string& image, const std::string& custom,
                                            const std::string& key) {
  std::ofstream(dir / "settings.ini") << "CustomFormatKey=" << key << "\n";
  std::ofstream(dir / "img", std::ios::binary) << image;
  Session tool(ScannerPath(), {}, Session::Mode::Pipes, {"LQ_SETTINGS_FILE=" + (dir / "settings.ini")});
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns the lines.
  EXPECT_EQ(tool.next(), "Delvemark,prompt:");
  tool.sendLine("-v -o 0 -l " + std::to_string(image.size()) + " -b 512 -x 000101 -e disk " + ListArg() + " -c " +
                custom + "//");
  EXPECT_EQ(tool.next(), "Delvemark,SourceFile,prompt:");
  tool.sendLine("-d " + (dir / "img") + "//");
  auto lines = tool.until("Delvemark,prompt:", 20000);
  tool.sendLine("q");
  return lines;
}

// Start identifiers that begin with zero bytes (box sizes of ISO media,
// icons, fonts) are searched for like any other; a format that cannot be
// searched for at all (only zero bytes) is left out with a warning, and the
// scan goes on with every other format.
TEST(Protocol, CustomStartsBeginningWithZeroBytesAreFound) {
  TempDir dir;
  const std::string key = "0123456789abcdefghijklmnopqrstuv";
  ledger::CustomFormat box;
  box.name = "Box Picture";
  box.ext = "bxp";
  // The 12 bytes include the leading zeros, so a match must begin at the first zero and not at
  // ftyp.
  box.starts = {{0, {0x00, 0x00, 0x00, 0x18, 'f', 't', 'y', 'p', 'b', 'x', 'p', '1'}}};
  box.ends = {{0, {'B', 'X', 'E', 'N', 'D'}}};
  ledger::CustomFormat blank;
  blank.name = "Blank Record";
  blank.starts = {{0, {0x00, 0x00, 0x00, 0x00}}};
  std::ofstream(dir / "Sigledger", std::ios::binary)
      << *ledger::SealLedger(ledger::RecordText(box) + ledger::RecordText(blank), key);
  samples::Rng rng(12);
  // Split in two because a hex escape takes in every hex digit that follows, and the f of ftyp is
  // one. The explicit 12 keeps the zeros at the front.
  std::string picture = std::string(
                            "\0\0\0\x18"
                            "ftypbxp1",
                            12) +
                        samples::Noise(2000, rng) + "BXEND";
  std::string png = samples::Make("png", 3000, rng);
  // The 4096 zero bytes would match the blank record's start if it were searched for, so finding
  // exactly two files shows that it was not. The box picture starts at 700, off any sector
  // boundary.
  std::string image = samples::Noise(700, rng) + picture + std::string(4096, '\0') + png + samples::Noise(900, rng);
  std::vector<FileFound> found;
  std::vector<std::string> warnings;
  for (const auto& l : ScanWithCustomFile(dir, image, dir / "Sigledger", key)) {
    if (auto f = ParseFound(l)) found.push_back(*f);
    if (base::StartsWith(l, "Delvemark,0,Warning,")) warnings.push_back(l);
    EXPECT_FALSE(base::StartsWith(l, "Delvemark,0,Error,")) << l;
  }
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].type, "Box Picture");
  EXPECT_EQ(found[0].start, 700u);
  EXPECT_EQ(found[0].length, picture.size());
  EXPECT_EQ(found[1].ext, "png");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Blank Record"), std::string::npos) << warnings[0];
}

// Whatever is wrong with the custom-format file, the scan warns once and goes
// on with the built-in formats.
TEST(Protocol, AnUnusableCustomFormatFileIsReportedAndSkipped) {
  const std::string key = "0123456789abcdefghijklmnopqrstuv";
  ledger::CustomFormat def;
  def.name = "Harbour Log";
  def.starts = {{0, {'H', 'L', 'O', 'G'}}};
  const std::string sealed = *ledger::SealLedger(ledger::RecordText(def), key);
  struct Case {
    const char* what;
    // Called with the case's own fresh folder, where the scan's settings.ini and img are written
    // afterwards; the names used in the cases must differ from those two.
    std::function<std::string(const TempDir&)> make;  // returns the path to give
  };
  const Case cases[] = {
      {"a folder",
       [](const TempDir& d) {
         // A folder can be opened for reading and fails only when read, so a check of the open
         // alone would not catch it.
         std::filesystem::create_directory(d / "folder");
         return d / "folder";
       }},
      {"a FIFO",
       [](const TempDir& d) {
         ::mkfifo((d / "fifo").c_str(), 0600);
         // Nothing ever writes to this FIFO. A plain open for reading would wait for a writer
         // without end, so this case also shows that the scan does not hang.
         return d / "fifo";
       }},
      {"a flipped byte",
       [&](const TempDir& d) {
         std::string bad = sealed;
         // Flipping a bit with xor is sure to change the byte, whatever its value.
         bad[bad.size() / 2] ^= 0x10;
         std::ofstream(d / "flipped", std::ios::binary) << bad;
         return d / "flipped";
       }},
      {"another key",
       [&](const TempDir& d) {
         std::ofstream(d / "other", std::ios::binary)
             << *ledger::SealLedger(ledger::RecordText(def), "vutsrqponmlkjihgfedcba9876543210");
         return d / "other";
       }},
      {"no envelope at all",
       [](const TempDir& d) {
         // Readable record text, but never sealed: it must not be taken as a format list just
         // because it looks like one.
         std::ofstream(d / "text") << "filetype:\rname:X\r";
         return d / "text";
       }},
  };
  samples::Rng rng(6);
  std::string png = samples::Make("png", 3000, rng);
  // HLOG at 512 would be reported if the custom format had been loaded. The 1020 bytes after it
  // bring the PNG to 512 + 4 + 1020 = 1536, three whole sectors, and it must be the one file
  // found.
  std::string image = samples::Noise(512, rng) + "HLOG" + samples::Noise(1020, rng) + png + samples::Noise(700, rng);
  for (const auto& c : cases) {
    TempDir dir;
    auto lines = ScanWithCustomFile(dir, image, c.make(dir), key);
    // At least the warning, the PNG and the closing prompt.
    ASSERT_GE(lines.size(), 3u) << c.what;
    EXPECT_TRUE(base::StartsWith(lines[0], "Delvemark,0,Warning,")) << c.what << ": " << lines[0];
    std::vector<FileFound> found;
    for (const auto& l : lines)
      if (auto f = ParseFound(l)) found.push_back(*f);
    ASSERT_EQ(found.size(), 1u) << c.what;
    EXPECT_EQ(found[0].ext, "png") << c.what;
    EXPECT_EQ(lines.back(), "Delvemark,prompt:") << c.what;
  }
}

TEST(Protocol, HelpNamesTheCategoriesAndEveryFormatsEndRule) {
  Session tool(ScannerPath());
  ASSERT_EQ(tool.next(), "Delvemark,prompt:");
  tool.sendLine("-?");
  std::string text;
  for (;;) {
    auto l = tool.next();
    // Also stops when the process ends or falls silent, so a missing prompt shows up as failed
    // checks below and not as an endless loop.
    if (l == "Delvemark,prompt:" || l == "<eof>" || l == "<timeout>") break;
    text += l + "\n";
  }
  EXPECT_NE(text.find("category 3 holds every format"), std::string::npos);
  for (const auto& f : BuiltInFormats())
    for (const auto& k : f->info().kinds)
      EXPECT_NE(text.find(k.name + " [" + k.ext + "]"), std::string::npos) << k.name;
  tool.sendLine("q");
  EXPECT_EQ(tool.next(), "Delvemark,0,Finished");
}

// On a terminal, the interrupt character ends the scanner.
TEST(Protocol, InterruptOnTheTerminalEndsIt) {
  Session tool(ScannerPath(), {}, Session::Mode::Terminal);
  ASSERT_EQ(tool.next(), "Delvemark,prompt:");
  // Sent without a line end: the terminal itself turns this character into SIGINT, and the scanner
  // does not get it as input. The prompt is awaited first so that the process is known to be
  // running.
  tool.send("\x03");
  std::optional<int> status = tool.wait();
  ASSERT_TRUE(status) << "still running";
  // The process must have died of the signal and not left by a normal exit; the signal's number
  // means something only once WIFSIGNALED holds, hence the order.
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGINT) << *status;
}

}  // namespace
}  // namespace delvescan
