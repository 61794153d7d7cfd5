// The manager's pure pieces: the exchange with the scanner, the category
// flags, names, the chosen formats, the learnt record, the pattern tool's
// output and the rules for example files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/CategoryFlags.h"
#include "formats/CustomFormatNames.h"
#include "formats/ExampleFiles.h"
#include "formats/FormatListExchange.h"
#include "formats/FormatRecord.h"
#include "formats/FormatSelection.h"
#include "formats/PatternToolOutput.h"

namespace {

// The tests hand literal values to functions and compare the bytes that come back, so no window,
// scanner or pattern tool has to run. Many are tables of cases, where the streamed text tells
// which row failed. Much of it meets in the record, a text of lines ended by CR:
// FormatRecord::Text builds it from a name, facts about an example and identifiers, while Split
// and ExtensionOf take such text apart. LineCutter is the piece that keeps state, so its calls
// depend on their order.
const std::string kCR = "\r";
const std::string kTabs = "\t\t";

// Cell 0 stands for all five flags, and a higher cell sets its own flag and clears the others.
// ForCell is not given the old flags, so the same click gives the same result twice.
TEST(CategoryFlags, AClickSetsAllOrOneAndNeverToggles) {
  const char* expected[] = {"11111", "01000", "00100", "00010", "00001"};
  for (int cell = 0; cell < CategoryFlags::kCount; ++cell)
    EXPECT_EQ(CategoryFlags::ForCell(cell).bytes(), expected[cell]) << cell;
  // The index counts from 0 at the left: in "00010" the 1 is at index 3. An empty string includes
  // nothing, even at index 0.
  EXPECT_TRUE(CategoryFlags::Included("00010", 3));
  EXPECT_FALSE(CategoryFlags::Included("00010", 2));
  EXPECT_FALSE(CategoryFlags::Included("", 0));
  // Five characters are wanted, each 0 or 1. The bad ones are empty, one short, one too long, and
  // of the right length with a wrong character.
  EXPECT_TRUE(CategoryFlags::WellFormed("10101"));
  for (const char* bad : {"", "0001", "000100", "0001x"}) EXPECT_FALSE(CategoryFlags::WellFormed(bad)) << bad;
}

TEST(FormatListExchange, LinesToTheScanner) {
  // The folder must come with its closing slash, since "Delvelist" is put straight behind it.
  EXPECT_EQ(FormatListExchange::ArgumentLine("11111", "/A/B/").bytes(), "-x 11111 -e disk -a /A/B/Delvelist// -z");
  // Both parts are joined as they are: the prefix brings its own blank, and the folder is already
  // quoted for the shell, so quoting it again would change the path.
  EXPECT_EQ(FormatListExchange::StartLine("sudo ", "nice -n -10 $'\\057R'/").bytes(),
            "sudo nice -n -10 $'\\057R'/Delvescan");
}

TEST(FormatListExchange, LinesFromTheScanner) {
  using K = FormatListExchange::LineKind;
  struct Case {
    const char* line;
    K kind;
    const char* name;
  };
  // The third field decides the kind and is compared without regard to case; "x,y" shows that the
  // first two are not checked. For a list, "Start" opens it, while "End" or an empty fourth field
  // closes it. A format's name is the fourth field with its blanks kept, so a comma cuts it:
  // "Cut,here" gives "Cut".
  const Case cases[] = {
      {"Delvemark,prompt:", K::Prompt, ""},
      {"Delvemark,SourceFile,prompt:", K::Other, ""},
      {"delvemark,prompt:", K::Other, ""},  // the prompt is matched byte for byte
      {"Delvemark,1,TypesList,Start", K::ListStart, ""},
      {"x,y,TYPESLIST,start", K::ListStart, ""},
      {"Delvemark,1,TypesList,End", K::ListEnd, ""},
      {"Delvemark,1,TypesList,", K::ListEnd, ""},
      {"Delvemark,1,FileType,JPEG Image", K::Format, "JPEG Image"},
      {"Delvemark,1,filetype, Two  Blanks ", K::Format, " Two  Blanks "},
      {"Delvemark,1,FileType,", K::Format, ""},
      {"Delvemark,1,FileType,Cut,here", K::Format, "Cut"},
      {"Delvemark,0,Finished", K::Other, ""},
      {"", K::Other, ""},
  };
  for (const Case& c : cases) {
    const auto read = FormatListExchange::Read(c.line);
    EXPECT_EQ(read.kind, c.kind) << c.line;
    // The name is checked for the other kinds as well, where it must stay empty.
    EXPECT_EQ(read.name.bytes(), c.name) << c.line;
  }
}

// Tabs, line ends and bytes past ASCII turn into dots, then a run of dots shrinks to one. "a...b"
// becomes "a.b", and "...." shrinks to a lone dot, which counts as no name and gives "Unknown". An
// empty entry keeps the stored name instead.
TEST(CustomFormatNames, EditedNamesAreMadeSafe) {
  const struct {
    std::string typed, stored, expected;
  } cases[] = {
      {"Harbour Log", "old", "Harbour Log"},
      {"a...b", "old", "a.b"},
      {"....", "old", "Unknown"},
      {".", "old", "Unknown"},
      {"tab\there", "old", "tab.here"},
      {"caf\xC3\xA9 log", "old", "caf. log"},  // two bytes, two dots, one dot
      {"", "old", "old"},
      {"line\rend", "old", "line.end"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CustomFormatNames::NormaliseEditedName(c.typed, c.stored).bytes(), c.expected) << c.typed;
}

TEST(CustomFormatNames, TheExtensionIsTheFirstExtLine) {
  EXPECT_EQ(CustomFormatNames::ExtensionOf("ext:jpg\rmax:2048\r").bytes(), "jpg");
  // The first ext line counts and keeps its case, so the later "ext:x" has no effect.
  EXPECT_EQ(CustomFormatNames::ExtensionOf("type:JPEG\rcreator:8BIM\rext:JPG\rext:x\r").bytes(), "JPG");
  EXPECT_EQ(CustomFormatNames::ExtensionOf("max:2048\rapp:Brackenmoor\r").bytes(), "");
  EXPECT_EQ(CustomFormatNames::ExtensionOf("").bytes(), "");
  EXPECT_EQ(CustomFormatNames::ExtensionOf("idtype: idfrom:0 id:ext:\r").bytes(), "");  // not at a line's start
}

TEST(CustomFormatNames, LearntNamesAreUnique) {
  EXPECT_EQ(CustomFormatNames::LearnedBaseName("Viewer", "jpg").bytes(), "Viewer jpg");
  EXPECT_EQ(CustomFormatNames::LearnedBaseName("Viewer", "").bytes(), "Viewer ");  // the blank stays
  // Without an application the extension is dropped too, so the name is "Unknown" and not "Unknown
  // jpg".
  EXPECT_EQ(CustomFormatNames::LearnedBaseName("", "jpg").bytes(), "Unknown");
  // Names are compared without regard to case: "viewer JPG 1" already takes the number 1, so the
  // next free one is 2.
  EXPECT_EQ(CustomFormatNames::UniqueName("Viewer jpg", {"Viewer jpg", "viewer JPG 1"}).bytes(), "Viewer jpg 2");
  std::vector<String> taken;
  for (const char* expected : {"Unknown", "Unknown 1", "Unknown 2"}) {
    // Each result joins the taken names before the next call, so the loop gives the plain name
    // first and then counts up from 1.
    taken.push_back(CustomFormatNames::UniqueName("Unknown", taken));
    EXPECT_EQ(taken.back().bytes(), expected);
  }
}

// A learnt name names a folder of salvaged files: an application whose name
// would make it longer than a file name holds, also once a number makes it
// unique, counts as none.
TEST(CustomFormatNames, ALearntNameFitsInAFileName) {
  // 240 bytes and the four of " jpg" make 244, which fits.
  const std::string app240(240, 'a');
  EXPECT_EQ(CustomFormatNames::LearnedName(String(app240), "jpg", {}).bytes(), app240 + " jpg");
  EXPECT_EQ(CustomFormatNames::LearnedName(String(std::string(5000, 'a')), "jpg", {}).bytes(), "Unknown");
  const std::string app251(251, 'a');  // with " jpg", 255 bytes: the longest
  EXPECT_EQ(CustomFormatNames::LearnedName(String(app251), "jpg", {}).bytes(), app251 + " jpg");
  // The 255-byte name is taken, and " 1" would make it 257 bytes. The application therefore counts
  // as none, and since "Unknown" is taken as well, the number goes to that.
  EXPECT_EQ(CustomFormatNames::LearnedName(String(app251), "jpg", {String(app251 + " jpg"), "Unknown"}).bytes(),
            "Unknown 1");
}

TEST(FormatSelection, CustomNamesFirstAndAnUntouchedListGivesAll) {
  using Rows = std::vector<FormatSelection::Row>;
  // Turns the result into standard strings, which gtest can compare and print.
  auto names = [](const std::vector<String>& list) {
    std::vector<std::string> out;
    for (const String& s : list) out.push_back(s.bytes());
    return out;
  };
  // The flag in a row says whether it is selected.
  const Rows customNone{{"Log", false}, {"Card", false}};
  const Rows customOne{{"Log", false}, {"Card", true}};
  const Rows scannerNone{{"GIF Image", false}, {"JPEG Image", false}, {"PNG Image", false}};
  const Rows scannerTwo{{"GIF Image", true}, {"JPEG Image", false}, {"PNG Image", true}};
  using V = std::vector<std::string>;
  // The two lists are judged apart: one without a selected row gives all its rows, one with a
  // selection gives just those. With "Card" selected and no scanner row, the result is "Card" and
  // the whole scanner list.
  EXPECT_EQ(names(FormatSelection::ChosenFormats(customNone, scannerNone)),
            (V{"Log", "Card", "GIF Image", "JPEG Image", "PNG Image"}));
  EXPECT_EQ(names(FormatSelection::ChosenFormats(customNone, scannerTwo)),
            (V{"Log", "Card", "GIF Image", "PNG Image"}));
  EXPECT_EQ(names(FormatSelection::ChosenFormats(customOne, scannerNone)),
            (V{"Card", "GIF Image", "JPEG Image", "PNG Image"}));
  EXPECT_TRUE(FormatSelection::ChosenFormats({}, {}).empty());
}

// Lets a test write identifiers as braced lists. A start pairs its position with its bytes in hex,
// an end pairs its idextra number with them.
FormatRecord::Identifiers Ids(std::vector<FormatRecord::StartIdentifier> starts,
                              std::vector<FormatRecord::EndIdentifier> ends) {
  FormatRecord::Identifiers ids;
  ids.starts = std::move(starts);
  ids.ends = std::move(ends);
  return ids;
}

TEST(FormatRecord, TheRecordLineByLine) {
  // Four NUL bytes, a code that is present but blank. The record must treat it like an empty one
  // and write no line for it.
  const String none(std::string(4, '\0'));
  const auto oneAndOne = Ids({{0, "FFD8FF"}}, {{2, "FFD9"}});
  // The facts come in the order type, creator, extension. Each line ends in CR, an end identifier
  // takes three lines, the last two indented by tabs, and one more CR closes the record.
  EXPECT_EQ(FormatRecord::Text("Viewer jpg", {"JPEG", none, "jpg"}, oneAndOne).bytes(),
            "filetype:\rname:Viewer jpg\rtype:JPEG\rext:jpg\rmax:2048\rapp:Brackenmoor\r"
            "idtype: idfrom:0 id:FFD8FF\ridlast: idextra:2\r\t\tidto:-1\r\t\tid:FFD9\r\r");
  // A creator but no type, no extension; two starts (one before the file
  // start) and one end; only an end.
  EXPECT_EQ(FormatRecord::Text("App ", {none, "8BIM", ""}, Ids({{-12, "AA"}, {4, "BB"}}, {{0, "CC"}})).bytes(),
            "filetype:\rname:App \rcreator:8BIM\rmax:2048\rapp:Brackenmoor\r"
            "idtype: idfrom:-12 id:AA\ridtype: idfrom:4 id:BB\r"
            "idlast: idextra:0\r\t\tidto:-1\r\t\tid:CC\r\r");
  EXPECT_EQ(FormatRecord::Text("E", {"", "", ""}, Ids({}, {{7, "DD"}})).bytes(),
            "filetype:\rname:E\rmax:2048\rapp:Brackenmoor\ridlast: idextra:7\r\t\tidto:-1\r\t\tid:DD\r\r");
  // Without an identifier there is nothing to search for, so the facts alone give no record.
  EXPECT_EQ(FormatRecord::Text("Nothing", {"JPEG", "", "jpg"}, {}).bytes(), "");
}

// What comes from outside (an example file's attributes and name, the
// pattern tool's lines) never ends a line early nor starts a record.
TEST(FormatRecord, ValuesFromOutsideThatWouldBreakALineStayOut) {
  const auto ids = Ids({{0, "FFD8"}}, {{2, "FFD9"}});
  // This part is the same whatever the facts are, so a case needs to spell out just the lines that
  // differ.
  const std::string tail =
      "max:2048\rapp:Brackenmoor\ridtype: idfrom:0 id:FFD8\ridlast: idextra:2\r\t\tidto:-1\r\t\tid:FFD9\r\r";
  // A type or creator must be exactly four printable ASCII characters, blanks allowed. A value
  // that fails loses its own line and the others stay: the planted type goes, "8BIM" and "jpg"
  // remain. The literal with \xA9 is split because A, B and C are hex digits and would otherwise
  // join the escape, and the NUL case needs its length of 4 to reach past the NUL.
  struct Case {
    const char* name;
    FormatRecord::ExampleFacts facts;
    std::string kept;  // the lines between the name line and "max:"
  } cases[] = {
      {"printable codes, a blank among them", {"PDF ", "CARO", "pdf"}, "type:PDF \rcreator:CARO\rext:pdf\r"},
      {"a planted record in a long type",
       {String(std::string("JPEG\rext:x\r\rfiletype:\rname:Planted\ridtype: idfrom:0 id:00\r")), "8BIM", "jpg"},
       "creator:8BIM\rext:jpg\r"},
      {"codes of three and five characters", {"JPE", "8BIMX", ""}, ""},
      {"control characters and bytes past ASCII in a code",
       {String(std::string("\x01\x02\x03\x04")),
        String(std::string("\xA9"
                           "ABC")),
        ""},
       ""},
      {"a line end or a NUL in the extension", {"", "", String(std::string("jp\rg"))}, ""},
      {"a NUL in the extension", {"", "", String(std::string("jp\0g", 4))}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatRecord::Text("N", c.facts, ids).bytes(), "filetype:\rname:N\r" + c.kept + tail) << c.name;

  // Identifier bytes that would end their token or line are left out; with
  // none left there is no record, and a name that would break its line
  // gives none either.
  EXPECT_EQ(FormatRecord::Text("N", {"", "", ""}, Ids({{0, "FF D8"}, {4, "AB\tCD"}}, {{2, "FFD9"}})).bytes(),
            "filetype:\rname:N\rmax:2048\rapp:Brackenmoor\ridlast: idextra:2\r\t\tidto:-1\r\t\tid:FFD9\r\r");
  EXPECT_EQ(FormatRecord::Text("N", {"", "", ""}, Ids({{0, "FF\rD8"}}, {})).bytes(), "");
  EXPECT_EQ(FormatRecord::Text("Viewer\rfiletype:", {"", "", ""}, ids).bytes(), "");
  // A value that fills a line may hold blanks and UTF-8 letters. A token ends at a blank, so "FF
  // D8" does not fit as one.
  EXPECT_TRUE(FormatRecord::Fits("Visionneuse \xC3\xA9t\xC3\xA9 jpg", FormatRecord::Field::Line));
  EXPECT_FALSE(FormatRecord::Fits("FF D8", FormatRecord::Field::Token));

  // A name longer than a file name holds gives no record; an extension too
  // long to end a salvaged file's name stays out.
  EXPECT_EQ(FormatRecord::Text(String(std::string(256, 'n')), {"", "", ""}, ids).bytes(), "");
  EXPECT_EQ(FormatRecord::Text(String(std::string(5000, 'n')), {"", "", ""}, ids).bytes(), "");
  EXPECT_NE(FormatRecord::Text(String(std::string(255, 'n')), {"", "", ""}, ids).bytes(), "");
  // For an extension the limit is 230. At 231 the ext line is left out but the record stands,
  // unlike with a name that is too long.
  EXPECT_EQ(FormatRecord::Text("N", {"", "", String(std::string(231, 'x'))}, ids).bytes(),
            "filetype:\rname:N\r" + tail);
  EXPECT_EQ(FormatRecord::Text("N", {"", "", String(std::string(300, 'x'))}, ids).bytes(),
            "filetype:\rname:N\r" + tail);
  EXPECT_EQ(FormatRecord::Text("N", {"", "", String(std::string(230, 'x'))}, ids).bytes(),
            "filetype:\rname:N\rext:" + std::string(230, 'x') + "\r" + tail);
}

TEST(FormatRecord, StoredFormComposesBackToTheRecord) {
  const std::string name = "Visionneuse \xC3\xA9t\xC3\xA9 jpg";  // kept whole
  const String record = FormatRecord::Text(name, {"JPEG", "", "jpg"}, Ids({{0, "FFD8"}, {6, "4A46"}}, {{0, "FFD9"}}));
  // Split must give back the name as UTF-8, so the accented letters have to survive the way
  // through the record.
  const FormatRecord::Stored stored = FormatRecord::Split(record);
  EXPECT_EQ(stored.name.bytes(), name);
  EXPECT_EQ(stored.name.encoding(), TextEncoding::UTF8);
  // The definition starts after the name line and keeps the CR of its last line, but not the extra
  // one that closes the record. Whoever joins the parts again has to add that CR.
  EXPECT_EQ(stored.definition.bytes(),
            "type:JPEG\rext:jpg\rmax:2048\rapp:Brackenmoor\ridtype: idfrom:0 id:FFD8\ridtype: idfrom:6 id:4A46\r"
            "idlast: idextra:0\r\t\tidto:-1\r\t\tid:FFD9\r");
  // The file keeps "filetype:" CR "name:" name CR definition CR for each format.
  EXPECT_EQ("filetype:\rname:" + stored.name.bytes() + kCR + stored.definition.bytes() + kCR, record.bytes());
}

TEST(PatternToolOutput, LinesAndTheirNumbers) {
  using K = PatternToolOutput::Kind;
  struct Case {
    const char* line;
    K kind;
    int32_t number;
    const char* bytes;
  };
  // The first field must be the tool's name, in either case. Progress has its number in the third
  // field, and reading stops at the percent sign, so "7%" gives 7. For identifiers the number is
  // the fourth field and the bytes are the sixth: "EOFIdentifier,2,3,12,595A,more" gives 3 and
  // "595A", and what follows is ignored.
  const Case cases[] = {
      {"Sigsmith,progress,42", K::Progress, 42, ""},
      {"SIGSMITH,Progress,7%", K::Progress, 7, ""},
      {"Sigsmith,SOFIdentifier,6,0,12,FD377A585A00", K::Start, 0, "FD377A585A00"},
      {"Sigsmith,SOFIdentifier,2,-12,12,AABB", K::Start, -12, "AABB"},
      {"Sigsmith,EOFIdentifier,2,3,12,595A,more", K::End, 3, "595A"},
      {"Sigsmith,EOFIdentifier", K::End, 0, ""},  // missing fields read as empty
      {"Sigsmith,skipped,/tmp/a.xz", K::Other, 0, ""},
      {"Delvemark,progress,42", K::Other, 0, ""},
      {"-f /tmp/a.xz", K::Other, 0, ""},
  };
  for (const Case& c : cases) {
    const auto read = PatternToolOutput::Read(c.line);
    EXPECT_EQ(read.kind, c.kind) << c.line;
    EXPECT_EQ(read.number, c.number) << c.line;
    EXPECT_EQ(read.bytes.bytes(), c.bytes) << c.line;
  }
  // Numbers beyond 32 bits stop at the nearest limit and do not wrap around. Text that does not
  // begin with a number gives 0.
  EXPECT_EQ(PatternToolOutput::Int32Of("99999999999"), INT32_MAX);
  EXPECT_EQ(PatternToolOutput::Int32Of("-99999999999"), INT32_MIN);
  EXPECT_EQ(PatternToolOutput::Int32Of("x1"), 0);
}

TEST(PatternToolOutput, ALineInPiecesIsReadOnceWhole) {
  PatternToolOutput::LineCutter cutter;
  // No line has ended yet, so nothing comes out and the piece is kept. The next call puts
  // "ifier,4,0,10,CAFE" behind it to make the first line.
  EXPECT_TRUE(cutter.Take("Sigsmith,SOFIdent").empty());
  const auto lines = cutter.Take(String("ifier,4,0,10,CAFE\r\nSigsmith,progress,5\rSigsmith,pro"));
  ASSERT_EQ(lines.size(), 3u);  // CR LF ends one line and leaves an empty one
  EXPECT_EQ(lines[0].bytes(), "Sigsmith,SOFIdentifier,4,0,10,CAFE");
  EXPECT_EQ(lines[1].bytes(), "");
  EXPECT_EQ(lines[2].bytes(), "Sigsmith,progress,5");
  // Handing out the unfinished rest also clears it, so a second call finds nothing.
  EXPECT_EQ(cutter.TakeRest().bytes(), "Sigsmith,pro");
  EXPECT_EQ(cutter.TakeRest().bytes(), "");
}

TEST(ExampleFiles, WhichFilesJoinTheList) {
  using E = ExampleFiles::Refusal;
  // Two listed files whose extensions differ in case alone count as one kind; the second field is
  // the head of the content.
  const std::vector<ExampleFiles::Listed> listed{{"jpg", "head one"}, {"JPG", "head two"}};
  struct Case {
    const char* what;
    ExampleFiles::Offered file;
    std::optional<E> refusal;
  };
  // An offered file has a path, an extension, a size and a head, which is empty if it could not be
  // read. The order of the checks shows where two reasons apply: a small PNG is refused for its
  // size, and the overlong extension for its length although it also differs from "jpg". A
  // duplicate is known by its head, whatever its name and size.
  const Case cases[] = {
      {"a new file of the kind", {"c.JPG", "JPG", 5000, String("head three")}, std::nullopt},
      {"exactly the smallest size", {"c.jpg", "jpg", 256, String("head three")}, std::nullopt},
      {"one byte short", {"c.jpg", "jpg", 255, std::nullopt}, E::kTooSmall},
      {"small and of another kind", {"c.png", "png", 10, std::nullopt}, E::kTooSmall},
      {"unreadable", {"c.jpg", "jpg", 5000, std::nullopt}, E::kUnreadable},
      {"another kind", {"c.png", "png", 5000, String("head three")}, E::kOtherExtension},
      {"the same head under another name", {"copy.jpg", "jpg", 9000, String("head two")}, E::kDuplicate},
      {"a line break in the name", {"/d/c\n.jpg", "jpg", 5000, String("head three")}, E::kControlCharacterInPath},
      {"a control character in a folder's name",
       {"/d\x15/c.jpg", "jpg", 5000, String("head three")},
       E::kControlCharacterInPath},
      {"a delete character", {"/d/c\x7F.jpg", "jpg", 5000, String("head three")}, E::kControlCharacterInPath},
      {"letters beyond ASCII are fine", {"/d/caf\xC3\xA9.jpg", "jpg", 5000, String("head three")}, std::nullopt},
      {"an extension too long to end a salvaged file's name",
       {String("/d/c." + std::string(231, 'x')), String(std::string(231, 'x')), 5000, String("head three")},
       E::kExtensionTooLong},
  };
  for (const Case& c : cases) EXPECT_EQ(ExampleFiles::Judge(c.file, listed), c.refusal) << c.what;
  // With an empty list there is no kind to match, so an extension of any sort may begin it.
  EXPECT_EQ(ExampleFiles::Judge({"a.x", "x", 300, String("h")}, {}), std::nullopt) << "the first file";
}

TEST(ExampleFiles, CountsForTheList) {
  // Ten files are wanted. The number needed is ten less those listed but never below 0, and the
  // bar stops at 10: 9 files give 1 and 9, 12 files give 0 and 10. The wording stays plural even
  // for one file.
  const struct {
    size_t listed;
    const char *preparing, *needed;
    int bar;
    bool enough;
  } cases[] = {
      {0, "Preparing to process 0 items.", "10 more files needed", 0, false},
      {9, "Preparing to process 9 items.", "1 more files needed", 9, false},
      {12, "Preparing to process 12 items.", "0 more files needed", 10, true},
      {101, "Preparing to process 101 items.", "0 more files needed", 10, true},
  };
  for (const auto& c : cases) {
    const auto counts = ExampleFiles::CountsFor(c.listed);
    EXPECT_EQ(counts.preparing.bytes(), c.preparing);
    EXPECT_EQ(counts.needed.bytes(), c.needed);
    EXPECT_EQ(counts.barValue, c.bar);
    EXPECT_EQ(counts.enough, c.enough);
  }
}

}  // namespace
