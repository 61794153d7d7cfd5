// The salvage's answers to the extraction tool, line by line, against
// scripted tool output: what each question gets, when a file counts as
// complete, and every way a salvage ends.
#include "salvage/ExtractionDialogue.h"

#include <gtest/gtest.h>

#include "core/LanguageStrings.h"
#include "salvage/SalvageTexts.h"

namespace {

using End = ExtractionDialogue::End;

SalvageJob ThreeFiles() {
  return {{.start = 4096, .length = 1000, .source = "/dev/loop7p1", .type = "JPEG Image", .extension = "jpg"},
          {.start = (1ull << 53) + 1, .length = 2000, .source = "/dev/loop7p1", .type = "PDF", .extension = "pdf"},
          {.start = 512, .length = 300, .source = "/dev/loop7p2", .type = "JPEG Image", .extension = "jpg"}};
}

// Makes output files by name only; the names it refuses are skipped, and
// from the file numbered movedAt on the output folder is gone from its path.
struct FakeOutput {
  std::vector<String> made;
  std::vector<String> refused;
  int counter = 0;
  int movedAt = 0;
  ExtractionDialogue::MakeOutputFile Maker() {
    return [this](const SalvageItem& item) {
      ExtractionDialogue::OutputFile file;
      if (movedAt > 0 && counter + 1 >= movedAt) {
        file.problem = "The salvage was stopped: /out is not the folder";
        file.folderMoved = true;
        return file;
      }
      const String shown = item.type + "/File" + String::FromInt(++counter) + "." + item.extension;
      for (const String& name : refused)
        if (name.equalsExactly(shown)) {
          file.problem = shown + " could not be made";
          return file;
        }
      file.shown = shown;
      file.path = "/out/" + shown;
      made.push_back(file.path);
      return file;
    };
  }
};

class DialogueTest : public ::testing::Test {
 protected:
  ExtractionDialogue Make(SalvageJob job = ThreeFiles()) {
    return ExtractionDialogue(std::move(job), "512", out_.Maker());
  }

  // Feeds the tool's lines; returns the answers written back, "-" for none.
  static std::vector<std::string> Feed(ExtractionDialogue& dialogue, const std::vector<std::string>& lines) {
    std::vector<std::string> answers;
    for (const std::string& line : lines) {
      const auto reply = dialogue.OnLine(line);
      answers.push_back(reply.answer ? reply.answer->toStdString() : "-");
    }
    return answers;
  }
  // The tool's questions for one file and the progress of copying it whole.
  static std::vector<std::string> WholeFile(bool newSource, uint64_t length) {
    std::vector<std::string> lines{"#,0"};
    if (newSource) lines.push_back("#,1");
    for (const char* prompt : {"#,2", "#,3", "#,4"}) lines.push_back(prompt);
    lines.push_back("#,5," + std::to_string(length / 2));
    lines.push_back("#,5," + std::to_string(length - length / 2));
    return lines;
  }
  static std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }

  FakeOutput out_;
};

TEST_F(DialogueTest, EachQuestionGetsItsAnswerFileByFileUntilNoneIsLeft) {
  ExtractionDialogue dialogue = Make();
  EXPECT_TRUE(dialogue.Busy());
  const auto answers =
      Feed(dialogue, Join({WholeFile(true, 1000), WholeFile(false, 2000), WholeFile(true, 300), {"#,0"}}));
  const std::string big = std::to_string((1ull << 53) + 1);
  EXPECT_EQ(answers, (std::vector<std::string>{"1",
                                               "/dev/loop7p1",
                                               "512",
                                               "/out/JPEG Image/File1.jpg",
                                               "4096,1000",
                                               "-",
                                               "-",  //
                                               "2",
                                               "512",
                                               "/out/PDF/File2.pdf",
                                               big + ",2000",
                                               "-",
                                               "-",  //
                                               "1",
                                               "/dev/loop7p2",
                                               "512",
                                               "/out/JPEG Image/File3.jpg",
                                               "512,300",
                                               "-",
                                               "-",  //
                                               "0"}));
  EXPECT_FALSE(dialogue.Busy());
  EXPECT_EQ(dialogue.Ending(), End::Completed);
  EXPECT_EQ(dialogue.Salvaged(), 3u);
  EXPECT_EQ(dialogue.BytesDone(), 3300u);
  EXPECT_EQ(dialogue.Begun(), 3u);
  EXPECT_TRUE(dialogue.Incomplete().empty());
  EXPECT_EQ(SalvageTexts::EndReport(dialogue), "") << "nothing to say but the rename question";
  EXPECT_EQ(dialogue.OnLine("ALLDONE").answer, std::nullopt) << "lines after the end are not looked at";
}

TEST_F(DialogueTest, AToolThatAsksForTheSourceAfterTwoIsAnsweredToo) {
  ExtractionDialogue dialogue = Make();
  Feed(dialogue, WholeFile(true, 1000));
  EXPECT_EQ(Feed(dialogue, {"#,0", "#,1", "#,2"}), (std::vector<std::string>{"2", "/dev/loop7p1", "512"}));
}

TEST_F(DialogueTest, EveryWayASalvageEndsEarly) {
  const auto firstDone = WholeFile(true, 1000);
  const std::vector<std::string> secondBegun{"#,0", "#,2", "#,3", "#,4", "#,5,700"};
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    bool stop;  // the user presses Stop after the lines
    End end;
    bool stopTool;
    size_t salvaged;
    std::vector<String> incomplete;
    const char* reportHas;
  } cases[] = {
      {"full disk",
       Join({firstDone, secondBegun, {"#,E,DiskFull"}}),
       false,
       End::DiskFull,
       true,
       1,
       {"PDF/File2.pdf"},
       "Insufficient space on this volume."},
      {"full disk in the third field of any tool line",
       Join({firstDone, secondBegun, {"#,X,DiskFull"}}),
       false,
       End::DiskFull,
       true,
       1,
       {"PDF/File2.pdf"},
       "Incomplete: PDF/File2.pdf."},
      {"stop while copying",
       Join({firstDone, secondBegun}),
       true,
       End::Stopped,
       true,
       1,
       {"PDF/File2.pdf"},
       "The salvage was stopped."},
      {"an unexpected line",
       Join({firstDone, secondBegun, {"Segmentation fault"}}),
       false,
       End::Unexpected,
       true,
       1,
       {"PDF/File2.pdf"},
       "\"Segmentation fault\""},
      {"a question before the first #,0", {"#,3"}, false, End::Unexpected, true, 0, {}, "\"#,3\""},
      {"a question out of turn",
       Join({firstDone, {"#,0", "#,2", "#,4"}}),
       false,
       End::Unexpected,
       true,
       1,
       {},
       "\"#,4\""},
      {"progress while nothing is copied", {"#,0", "#,1", "#,5,10"}, false, End::Unexpected, true, 0, {}, "\"#,5,10\""},
      {"the disk being read stops answering",
       Join({firstDone,
             secondBegun,
             {"FATALDISKERROR:/dev/loop7p1 stopped answering: byte 512 no longer reads", "#,E,SourceLost"}}),
       false,
       End::SourceLost,
       true,
       1,
       {"PDF/File2.pdf"},
       "the disk the files are read from stopped answering (\"/dev/loop7p1 stopped answering: byte 512 no longer "
       "reads\")"},
      {"the tool ends before it is told no file is left",
       Join({firstDone, secondBegun, {"ALLDONE"}}),
       false,
       End::ToolEnded,
       true,
       1,
       {"PDF/File2.pdf"},
       "The extraction tool ended"},
      // Until the tool asks for the next file, the last one is not known to be whole.
      {"a line the tool never prints about itself",
       Join({firstDone, {"#,E,LineTooLong,70000 bytes"}}),
       false,
       End::Unexpected,
       true,
       0,
       {"JPEG Image/File1.jpg"},
       "LineTooLong"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    out_ = FakeOutput();
    ExtractionDialogue dialogue = Make();
    ExtractionDialogue::Reply last;
    for (const auto& line : c.lines) last = dialogue.OnLine(line);
    if (c.stop) {
      EXPECT_TRUE(dialogue.Busy());
      last = dialogue.Stop();
    }
    EXPECT_TRUE(last.ended);
    EXPECT_EQ(last.answer, std::nullopt);
    EXPECT_EQ(last.stopTool, c.stopTool);
    EXPECT_FALSE(dialogue.Busy());
    EXPECT_EQ(dialogue.Ending(), c.end);
    EXPECT_EQ(dialogue.Salvaged(), c.salvaged);
    EXPECT_EQ(dialogue.Incomplete(), c.incomplete);
    EXPECT_TRUE(SalvageTexts::EndReport(dialogue).contains(c.reportHas)) << SalvageTexts::EndReport(dialogue);
    EXPECT_EQ(dialogue.OnLine("#,0").answer, std::nullopt) << "an ended salvage answers nothing more";
  }
}

TEST_F(DialogueTest, AFileIsCompleteOnlyWhenEveryByteWasCopiedWithoutAnError) {
  ExtractionDialogue dialogue = Make();
  Feed(dialogue, {"#,0", "#,1", "#,2", "#,3", "#,4", "#,5,600", "FATALDISKERROR:cannot read /dev/loop7p1"});
  // The tool goes on with the next file after a disk error.
  Feed(dialogue, {"#,0", "#,2", "#,3", "#,4", "#,5,1999", "#,BadBlock,3"});  // one byte short
  Feed(dialogue, Join({WholeFile(true, 300), {"#,0"}}));
  EXPECT_EQ(dialogue.Ending(), End::Completed);
  EXPECT_TRUE(dialogue.FatalError());
  EXPECT_EQ(dialogue.Salvaged(), 1u);
  EXPECT_EQ(dialogue.BadBlocks(), 3u);
  EXPECT_EQ(dialogue.Incomplete(), (std::vector<String>{"JPEG Image/File1.jpg", "PDF/File2.pdf"}));
  const String report = SalvageTexts::EndReport(dialogue);
  EXPECT_TRUE(report.startsWith("The salvage is finished, but not every file was salvaged whole.")) << report;
  EXPECT_TRUE(report.contains("Files salvaged: 1 of 3.")) << report;
  EXPECT_TRUE(report.contains("Incomplete: JPEG Image/File1.jpg, PDF/File2.pdf.")) << report;
  EXPECT_TRUE(report.contains("Bad blocks met: 3 (written as zeros).")) << report;
}

// A file copied to its end with unreadable blocks is not salvaged whole: the
// report names it with its own count (the tool's count runs over the run),
// and a file of which no block could be read is not salvaged at all.
TEST_F(DialogueTest, FilesWithUnreadableBlocksAreNamedAndNotCountedAsSalvaged) {
  ExtractionDialogue dialogue = Make();
  Feed(dialogue, Join({WholeFile(true, 1000), {"#,BadBlock,1"}}));
  // The second file's range touches 4 blocks of 512 bytes; all 4 unreadable.
  Feed(dialogue, Join({WholeFile(false, 2000), {"#,BadBlock,3", "#,BadBlock,5"}}));
  Feed(dialogue, Join({WholeFile(true, 300), {"#,0"}}));
  EXPECT_EQ(dialogue.Ending(), End::Completed);
  EXPECT_EQ(dialogue.Salvaged(), 1u);
  EXPECT_EQ(dialogue.Damaged(), (std::vector<ExtractionDialogue::Damage>{{"JPEG Image/File1.jpg", 1}}));
  EXPECT_EQ(dialogue.NothingRead(), (std::vector<size_t>{1}));
  EXPECT_TRUE(dialogue.Incomplete().empty());
  // Its file holds zeros alone and is the owner's to remove; the report tells it by its place.
  EXPECT_EQ(dialogue.FilesToLookAt(), (std::vector<String>{"PDF/File2.pdf"}));
  const String report = SalvageTexts::EndReport(dialogue);
  EXPECT_TRUE(report.startsWith("The salvage is finished, but not every file was salvaged whole.")) << report;
  EXPECT_TRUE(report.contains("Files salvaged: 1 of 3.")) << report;
  EXPECT_TRUE(report.contains("With unreadable blocks, written as zeros: JPEG Image/File1.jpg (1).")) << report;
  EXPECT_TRUE(report.contains("Nothing could be read of: PDF at byte 9,007,199,254,740,993.")) << report;
  EXPECT_FALSE(report.contains("File2")) << report;
  EXPECT_TRUE(report.contains("Bad blocks met: 5 (written as zeros).")) << report;
  EXPECT_FALSE(report.contains("Not begun")) << report;
}

TEST_F(DialogueTest, FilesThatCannotBeMadeOrAreRefusedAreSkippedAndCounted) {
  out_.refused = {"PDF/File2.pdf"};
  ExtractionDialogue dialogue = Make();
  // File1 is refused by the tool; File2 cannot be made, so the tool is told
  // of File3 next, from its other source.
  EXPECT_EQ(
      Feed(dialogue, {"#,0", "#,1", "#,2", "#,3", "#,4", "#,E,OutputRefused,/out/JPEG Image/File1.jpg: a link", "#,0"}),
      (std::vector<std::string>{"1", "/dev/loop7p1", "512", "/out/JPEG Image/File1.jpg", "4096,1000", "-", "1"}));
  Feed(dialogue, {"#,1", "#,2", "#,3", "#,4", "#,5,300", "#,0"});
  EXPECT_EQ(dialogue.Ending(), End::Completed);
  EXPECT_EQ(dialogue.Salvaged(), 1u);
  EXPECT_EQ(dialogue.Skipped(), 2u);
  EXPECT_EQ(dialogue.SkipReasons(), (std::vector<String>{"OutputRefused,/out/JPEG Image/File1.jpg: a link",
                                                         "PDF/File2.pdf could not be made"}));
  EXPECT_TRUE(SalvageTexts::EndReport(dialogue).contains("Files skipped: 2")) << SalvageTexts::EndReport(dialogue);
}

TEST_F(DialogueTest, NoFileThatCanBeMadeEndsAtTheFirstQuestion) {
  out_.refused = {"JPEG Image/File1.jpg", "PDF/File2.pdf", "JPEG Image/File3.jpg"};
  ExtractionDialogue dialogue = Make();
  EXPECT_EQ(Feed(dialogue, {"#,0"}), (std::vector<std::string>{"0"}));
  EXPECT_EQ(dialogue.Ending(), End::Completed);
  EXPECT_EQ(dialogue.Skipped(), 3u);
}

TEST_F(DialogueTest, AStopBetweenTwoFilesLeavesTheUnusedFileToTheOwnerAndNothingToSay) {
  ExtractionDialogue dialogue = Make();
  Feed(dialogue, Join({WholeFile(true, 1000), {"#,0", "#,2"}}));
  dialogue.Stop();
  EXPECT_EQ(dialogue.FilesToLookAt(), (std::vector<String>{"PDF/File2.pdf"}));
  EXPECT_TRUE(dialogue.Incomplete().empty());
  EXPECT_EQ(dialogue.BegunItems(), (std::vector<size_t>{0}));
  EXPECT_EQ(SalvageTexts::EndReport(dialogue), "");
}

TEST_F(DialogueTest, TheShellGoingAwayEndsTheSalvageWithoutStoppingAnythingMore) {
  ExtractionDialogue dialogue = Make();
  Feed(dialogue, {"#,0", "#,1"});
  const auto reply = dialogue.ToolGone();
  EXPECT_TRUE(reply.ended);
  EXPECT_FALSE(reply.stopTool);
  EXPECT_EQ(dialogue.Ending(), End::ToolEnded);
  EXPECT_TRUE(SalvageTexts::EndReport(dialogue).contains(
      "Not begun: JPEG Image at byte 4,096, PDF at byte 9,007,199,254,740,993, JPEG Image at "
      "byte 512."))
      << SalvageTexts::EndReport(dialogue);
}

// A disk that stops answering in the middle of a file: the file the tool was
// copying holds nothing, the owner removes it, and the report then tells it
// as a file of which nothing could be read, not as a file that is there; the
// file never begun is told as such.
TEST_F(DialogueTest, FilesTheOwnerRemovedAreToldByTheirPlaceNotByTheirName) {
  ExtractionDialogue dialogue = Make();
  Feed(dialogue,
       Join({WholeFile(true, 1000),
             {"#,0", "#,2", "#,3", "#,4", "FATALDISKERROR:/dev/loop7p1 stopped answering", "#,E,SourceLost"}}));
  EXPECT_EQ(dialogue.Ending(), End::SourceLost);
  EXPECT_EQ(dialogue.FilesToLookAt(), (std::vector<String>{"PDF/File2.pdf"}));
  dialogue.FileRemoved("PDF/File2.pdf");
  EXPECT_TRUE(dialogue.FilesToLookAt().empty());
  EXPECT_EQ(dialogue.BegunItems(), (std::vector<size_t>{0}));
  const String report = SalvageTexts::EndReport(dialogue);
  EXPECT_FALSE(report.contains("File2")) << report;
  EXPECT_TRUE(report.contains("Nothing could be read of: PDF at byte 9,007,199,254,740,993.")) << report;
  EXPECT_TRUE(report.contains("Not begun: JPEG Image at byte 512.")) << report;

  // Given to the tool and stopped before a byte was written: not begun.
  out_ = FakeOutput();
  ExtractionDialogue stopped = Make();
  Feed(stopped, Join({WholeFile(true, 1000), {"#,0", "#,2", "#,3", "#,4"}}));
  stopped.Stop();
  stopped.FileRemoved("PDF/File2.pdf");
  EXPECT_TRUE(stopped.Incomplete().empty());
  EXPECT_EQ(stopped.NotBegun(), (std::vector<size_t>{1, 2}));
}

// The output folder gone from its path ends the salvage before the tool is
// told of another file.
TEST_F(DialogueTest, AnOutputFolderGoneFromItsPathEndsTheSalvage) {
  out_.movedAt = 2;
  ExtractionDialogue dialogue = Make();
  const auto answers = Feed(dialogue, Join({WholeFile(true, 1000), {"#,0"}}));
  EXPECT_EQ(answers.back(), "-");
  EXPECT_EQ(dialogue.Ending(), End::OutputFolderMoved);
  EXPECT_EQ(dialogue.Salvaged(), 1u);
  EXPECT_EQ(dialogue.NotBegun(), (std::vector<size_t>{1, 2}));
  const String report = SalvageTexts::EndReport(dialogue);
  EXPECT_TRUE(report.startsWith("The salvage was stopped: /out is not the folder")) << report;
  EXPECT_TRUE(report.contains("Not begun: PDF at byte")) << report;
}

}  // namespace
