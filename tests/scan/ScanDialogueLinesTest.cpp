// The scan's answers to the free-space tool and the scanner, line by line:
// what each line gets back, what it changes, and every way a scan ends.
#include "scan/ScanDialogue.h"

#include <gtest/gtest.h>

#include "core/GlobalState.h"
#include "core/LogModule.h"

#include <string>
#include <vector>

namespace {

using End = ScanDialogue::End;
using Area = ScanDialogue::Area;

constexpr uint64_t kSize = 8388608;
const char kSource[] = "-d /dev/fakedisk//";

ScanDialogue::Plan MakePlan(Area area, uint64_t offset = 0) {
  return {.area = area,
          .deviceSize = kSize,
          .offset = offset,
          .values = {.sizeText = "8388608",
                     .blockSize = "512",
                     .flags = "00010",
                     .mediaKind = "disk",
                     .resourcesPath = "/R/",
                     .customFormatFile = ""},
          .devicePath = "/dev/fakedisk"};
}

std::string Digits20(uint64_t n) {
  const std::string text = std::to_string(n);
  return std::string(20 - text.size(), '0') + text;
}

// The free-space tool's lines for segments given as (start, length) in sectors.
std::vector<std::string> Map(const std::vector<std::pair<uint64_t, uint64_t>>& segments, uint64_t blockSize = 4096) {
  std::string blank = "VDB,Blankspace" + Digits20(segments.size());
  for (auto [start, length] : segments) blank += Digits20(start) + Digits20(length);
  return {"VDB,embedded_start,0", "VDB,blockSize," + std::to_string(blockSize), "VDB,totalBlocks,2048", blank};
}

std::string Found(uint64_t start, uint64_t length) {
  return "Delvemark," + std::to_string(start) + ",filefound," + std::to_string(length) +
         ",jpg,JPEG Image,1,13,1,/dev/fakedisk";
}

std::string Entire(uint64_t offset) {
  return EntireDeviceLine(MakePlan(Area::EntireDevice).values, offset, kSize - offset).toStdString();
}
std::string Segment(uint64_t start, uint64_t length) {
  return SegmentLine(MakePlan(Area::FreeSpace).values, start, length).toStdString();
}

// Each line with the answer it gets ("-" for none).
struct Step {
  std::string line;
  std::string answer;
};

// keep: each line is handed over for the dialogue to keep, as the window does.
void Play(ScanDialogue& dialogue, const std::vector<Step>& steps, bool keep = false) {
  for (const Step& step : steps) {
    const auto reply = keep ? dialogue.OnLineToKeep(String(step.line)) : dialogue.OnLine(step.line);
    EXPECT_EQ(reply.answer ? reply.answer->toStdString() : "-", step.answer) << step.line;
  }
}

std::vector<Step> Silent(const std::vector<std::string>& lines) {
  std::vector<Step> steps;
  for (const auto& line : lines) steps.push_back({line, "-"});
  return steps;
}

TEST(ScanDialogue, AnEntireDeviceScanAnswersItsPromptsAndFinishesOnTheQueuesEnd) {
  ScanDialogue dialogue;
  EXPECT_FALSE(dialogue.Busy());
  EXPECT_FALSE(dialogue.OnLine("Delvemark,prompt:").answer);  // no scan yet: unanswered
  dialogue.Begin(MakePlan(Area::EntireDevice), true);
  Play(dialogue, {{"Delvemark,prompt:", Entire(0)},
                  {"Delvemark,SourceFile,prompt:", kSource},
                  {"Delvemark,0,Continue?", "0"},
                  {"Delvemark,BadBlock,8", "-"},
                  {"Delvemark,4194304,FilesCreated", "-"},
                  {"Delvemark,prompt:", "q"}});
  EXPECT_EQ(dialogue.Position(), 4194304u);
  EXPECT_EQ(dialogue.BadBlocks(), 8);
  EXPECT_EQ(dialogue.SegmentCount(), -1);

  const auto finished = dialogue.OnLine("Delvemark,0,Finished");
  EXPECT_TRUE(finished.finishing);
  EXPECT_TRUE(dialogue.Finishing());
  EXPECT_TRUE(dialogue.OnLine("bash-5.2# ALLDONE").finishNow);
  EXPECT_EQ(dialogue.Finish(), End::Completed);
  EXPECT_EQ(dialogue.Finish(), End::None);  // once only
  EXPECT_FALSE(dialogue.Busy());
  EXPECT_FALSE(dialogue.Resumable());
}

// Lines looked at and lines handed over to keep (the map taken over, not
// copied) give the same dialogue.
TEST(ScanDialogue, AFreeSpaceScanSendsEachSegmentAtAPromptFromTheMarkerOn) {
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "lines handed over" : "lines looked at");
    ScanDialogue dialogue;
    dialogue.Begin(MakePlan(Area::FreeSpace), true);
    Play(dialogue, Silent(Map({{8, 4}, {100, 16}, {1000, 2}})), keep);
    EXPECT_EQ(dialogue.SegmentCount(), 3);
    EXPECT_TRUE(dialogue.OnLine("COMPLETED,Setup").progress);
    Play(dialogue,
         {{"Delvemark,prompt:", Segment(4096, 2048)},
          {"Delvemark,SourceFile,prompt:", kSource},
          {"Delvemark,2048,FilesCreated", "-"},
          {"Delvemark,prompt:", Segment(51200, 8192)},
          {"Delvemark,SourceFile,prompt:", kSource},
          {"Delvemark,3072,FilesCreated", "-"}},
         keep);
    EXPECT_EQ(dialogue.Position(), 51200u + 1024);  // 1024 bytes into the second segment
    Play(dialogue, {{"Delvemark,prompt:", Segment(512000, 1024)}, {"Delvemark,prompt:", "q"}}, keep);
    EXPECT_EQ(dialogue.NextSegment(), 3);
    EXPECT_EQ(dialogue.SegmentsDone(), 2048u + 8192);
  }
}

// Each segment is set up with a log line naming its index; the prompt after
// the last one is told "q" without one.
TEST(ScanDialogue, EachSegmentIsSetUpWithALogLineNamingItsIndex) {
  std::vector<std::string> logged;
  gKestrelmoorGlobals1::gLogToScreen = true;
  LogModule::SetScreenTarget([&](const String& entry) {
    const std::string text = entry.toStdString();
    const size_t dash = text.find(" - ");
    if (dash != std::string::npos && text.find("SEGMENT", dash) != std::string::npos)
      logged.push_back(text.substr(dash + 3));
  });
  ScanDialogue dialogue;
  dialogue.Begin(MakePlan(Area::FreeSpace), true);
  Play(dialogue, Silent(Map({{8, 4}, {100, 16}})));
  dialogue.OnLine("COMPLETED,Setup");
  Play(dialogue, {{"Delvemark,prompt:", Segment(4096, 2048)},
                  {"Delvemark,prompt:", Segment(51200, 8192)},
                  {"Delvemark,prompt:", "q"}});
  LogModule::SetScreenTarget(nullptr);
  gKestrelmoorGlobals1::gLogToScreen = false;
  EXPECT_EQ(logged,
            (std::vector<std::string>{"SCANNING FROM THE START OF SEGMENT 0", "SCANNING FROM THE START OF SEGMENT 1"}));
}

TEST(ScanDialogue, OnlyAnEntireDeviceScanStoppedBeforeItsEndResumesAndOnlyOverItsOwnRecords) {
  const struct {
    const char* what;
    Area area;
    std::vector<std::string> lines;
    bool stop;
    bool resumable;
  } cases[] = {
      {"entire device, stopped half way", Area::EntireDevice, {"Delvemark,4194304,FilesCreated"}, true, true},
      {"entire device, stopped at its end", Area::EntireDevice, {"Delvemark,8388608,FilesCreated"}, true, false},
      {"entire device, tool gone", Area::EntireDevice, {"Delvemark,4096,FilesCreated", "ALLDONE"}, false, true},
      {"entire device, finished", Area::EntireDevice, {"Delvemark,0,Finished"}, false, false},
      {"free space, stopped half way", Area::FreeSpace, {"VDB,blockSize,4096"}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScanDialogue dialogue;
    dialogue.Begin(MakePlan(c.area), true);
    for (const auto& line : c.lines) dialogue.OnLine(line);
    if (c.stop) {
      EXPECT_TRUE(dialogue.Stop().stopTool);
    }
    dialogue.Finish();
    EXPECT_EQ(dialogue.Resumable(), c.resumable);
    // Records replaced (an import) or a new scan taken: nothing resumes.
    dialogue.RecordsReplaced();
    EXPECT_FALSE(dialogue.Resumable());
  }
  ScanDialogue dialogue;
  dialogue.Begin(MakePlan(Area::EntireDevice), true);
  dialogue.Stop();
  ASSERT_TRUE(dialogue.Resumable());
  dialogue.Begin(MakePlan(Area::FreeSpace), false);
  dialogue.Stop();
  EXPECT_FALSE(dialogue.Resumable());  // the area is the one the scan began with
  dialogue.Begin(MakePlan(Area::EntireDevice, 300000), true);
  EXPECT_EQ(dialogue.WaitingLines().front().toStdString(), Entire(300000));
  EXPECT_EQ(dialogue.Position(), 300000u);
}

TEST(ScanDialogue, StopAfterFinishedLeavesNothingToCompleteAndANewScanIsItsOwn) {
  ScanDialogue dialogue;
  dialogue.Begin(MakePlan(Area::EntireDevice), true);
  dialogue.OnLine("Delvemark,0,Finished");
  const uint64_t first = dialogue.Serial();
  EXPECT_TRUE(dialogue.Stop().ended);
  EXPECT_EQ(dialogue.Ending(), End::Stopped);
  EXPECT_EQ(dialogue.Finish(), End::None);
  EXPECT_FALSE(dialogue.OnLine("Delvemark,prompt:").answer);  // after Stop: unanswered

  dialogue.Begin(MakePlan(Area::EntireDevice), true);
  EXPECT_NE(dialogue.Serial(), first);
  EXPECT_EQ(dialogue.Finish(), End::None);  // not finishing: an old end step does nothing
  EXPECT_TRUE(dialogue.Busy());
}

TEST(ScanDialogue, AMapWithoutFreeSpaceOrWithoutUseEndsBeforeTheScanner) {
  const struct {
    const char* what;
    std::vector<std::string> lines;
    End end;
    const char* text;
  } cases[] = {
      {"full volume", Map({}), End::NoFreeSpace, ""},
      {"no block size", Map({{8, 4}}, 0), End::NoMap, ""},
      {"the tool's error", {"FATALDISKERROR:no FAT or HFS+ file system"}, End::NoMap, "no FAT or HFS+ file system"},
      {"segments past the device", Map({{kSize / 512, 8}}), End::NoMap, ""},
      // The tool's own fault, told as such: never a full volume, never a
      // scan of what the map happens to hold.
      {"a map cut short", {"VDB,blockSize,4096", "VDB,Blankspace" + Digits20(2) + Digits20(8)}, End::BadMap, ""},
      {"a count that is no number",
       {"VDB,blockSize,4096", "VDB,Blankspace" + std::string(18, ' ') + "x2" + Digits20(8) + Digits20(4)},
       End::BadMap,
       ""},
      {"fewer segments than the count",
       {"VDB,blockSize,4096", Map({{8, 4}, {100, 16}})[3].replace(14, 20, Digits20(3))},
       End::BadMap,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScanDialogue dialogue;
    dialogue.Begin(MakePlan(Area::FreeSpace), true);
    Play(dialogue, Silent(c.lines));
    EXPECT_TRUE(dialogue.Busy());
    const auto reply = dialogue.OnLine("COMPLETED,Setup");
    EXPECT_TRUE(reply.ended);
    EXPECT_TRUE(reply.stopTool);
    EXPECT_EQ(dialogue.Ending(), c.end);
    EXPECT_EQ(dialogue.ErrorText().toStdString(), c.text);
  }
}

// A fatal disk error before any progress: the scanner could not read the
// device at all, and the scan ends with its words at once. A refused line
// ends nothing: the scanner is asked on, and only when it refused every line
// and read nothing is the scan told as failed, at its end.
TEST(ScanDialogue, AnErrorBeforeAnyProgressFailsTheScanWithTheToolsText) {
  const struct {
    Area area;
    std::vector<std::string> before;
    std::string error;
    bool atOnce;
    const char* text;
  } cases[] = {
      {Area::EntireDevice,
       {"Delvemark,prompt:"},
       "Delvemark,0,ArgumentError,-o past the end",
       false,
       "-o past the end"},
      {Area::EntireDevice, {}, "FATALDISKERROR:cannot open /dev/fakedisk", true, "cannot open /dev/fakedisk"},
      {Area::EntireDevice,
       {"Delvemark,prompt:", "Delvemark,0,Continue?"},
       "Delvemark,0,Error,out of memory",
       false,
       "out of memory"},
      {Area::FreeSpace, {}, "FATALDISKERROR:x", false, ""},  // set-up: told with the missing map instead
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    ScanDialogue dialogue;
    dialogue.Begin(MakePlan(c.area), true);
    if (c.area == Area::FreeSpace) {
      const auto reply = dialogue.OnLine(c.error);
      EXPECT_FALSE(reply.ended);
      continue;
    }
    for (const auto& line : c.before) dialogue.OnLine(line);
    const auto reply = dialogue.OnLine(c.error);
    EXPECT_EQ(reply.ended, c.atOnce);
    EXPECT_EQ(reply.stopTool, c.atOnce);
    if (c.atOnce) {
      EXPECT_EQ(dialogue.Ending(), End::Failed);
      EXPECT_EQ(dialogue.ErrorText().toStdString(), c.text);
      continue;
    }
    Play(dialogue, {{"Delvemark,prompt:", "q"}});
    dialogue.OnLine("Delvemark,0,Finished");
    EXPECT_EQ(dialogue.Finish(), End::Failed);
    ASSERT_EQ(dialogue.ErrorLines().size(), 1u);
    EXPECT_EQ(dialogue.ErrorLines()[0].toStdString(), c.text);
    EXPECT_TRUE(dialogue.ErrorText().empty());
  }
}

// Only a fatal disk error stops the segments; an error line in one segment
// is kept for the end and the next segment still goes out.
TEST(ScanDialogue, AnErrorLineAfterProgressLeavesTheSegmentsGoingAndIsKeptForTheEnd) {
  ScanDialogue dialogue;
  dialogue.Begin(MakePlan(Area::FreeSpace), true);
  Play(dialogue, Silent(Map({{8, 4}, {100, 16}})));
  dialogue.OnLine("COMPLETED,Setup");
  Play(dialogue, {{"Delvemark,prompt:", Segment(4096, 2048)},
                  {"Delvemark,SourceFile,prompt:", kSource},
                  {"Delvemark,1024,FilesCreated", "-"},
                  {"Delvemark,0,Error,cannot decode the block at 5120", "-"},
                  {"Delvemark,prompt:", Segment(51200, 8192)},
                  {"Delvemark,SourceFile,prompt:", kSource},
                  {"Delvemark,0,Error,cannot decode the block at 55296", "-"},
                  {"Delvemark,prompt:", "q"}});
  EXPECT_FALSE(dialogue.FatalDiskError());
  dialogue.OnLine("Delvemark,0,Finished");
  EXPECT_EQ(dialogue.Finish(), End::Completed);
  EXPECT_EQ(dialogue.ErrorLineCount(), 2u);
  EXPECT_EQ(dialogue.ErrorLines(),
            (std::vector<String>{"cannot decode the block at 5120", "cannot decode the block at 55296"}));
  EXPECT_FALSE(dialogue.Resumable());

  // A scanner that refuses every one of many segments: the first few are kept word for word.
  dialogue.Begin(MakePlan(Area::EntireDevice), true);
  for (int i = 0; i < 25; ++i) dialogue.OnLine("Delvemark,0,ArgumentError,refused " + std::to_string(i));
  EXPECT_EQ(dialogue.ErrorLineCount(), 25u);
  ASSERT_EQ(dialogue.ErrorLines().size(), 10u);
  EXPECT_EQ(dialogue.ErrorLines()[9], "refused 9");
}

TEST(ScanDialogue, AFatalErrorAfterProgressSendsNoFurtherSegmentAndTheScanEndsIncomplete) {
  ScanDialogue dialogue;
  dialogue.Begin(MakePlan(Area::FreeSpace), true);
  Play(dialogue, Silent(Map({{8, 4}, {100, 16}})));
  dialogue.OnLine("COMPLETED,Setup");
  Play(dialogue, {{"Delvemark,prompt:", Segment(4096, 2048)},
                  {"Delvemark,SourceFile,prompt:", kSource},
                  {Found(4096, 100), "-"},
                  {"Delvemark,BadBlock,3", "-"},
                  {"FATALDISKERROR:the device stopped answering at byte 5120", "-"},
                  {"Delvemark,prompt:", "q"}});
  EXPECT_TRUE(dialogue.FatalDiskError());
  EXPECT_TRUE(dialogue.OnLine("Delvemark,0,Finished").finishing);
  EXPECT_EQ(dialogue.Finish(), End::Incomplete);
  EXPECT_EQ(dialogue.ErrorText(), "the device stopped answering at byte 5120");
  EXPECT_EQ(dialogue.BadBlocks(), 3);

  // The next scan starts clean.
  dialogue.Begin(MakePlan(Area::FreeSpace), true);
  EXPECT_FALSE(dialogue.FatalDiskError());
  EXPECT_EQ(dialogue.BadBlocks(), 0);
  EXPECT_TRUE(dialogue.ErrorText().empty());
}

TEST(ScanDialogue, FoundFilesPastTheDevicesEndAreRefusedAndCounted) {
  const struct {
    uint64_t start, length;
    bool recorded;
  } cases[] = {{0, 100, true},
               {kSize - 100, 100, true},  // up to the last byte
               {kSize - 100, 101, false},
               {kSize, 1, false},
               {UINT64_MAX, 1, false}};
  ScanDialogue dialogue;
  dialogue.Begin(MakePlan(Area::EntireDevice), true);
  uint64_t refused = 0;
  for (const auto& c : cases) {
    const auto reply = dialogue.OnLine(Found(c.start, c.length));
    EXPECT_EQ(reply.found.has_value(), c.recorded) << c.start << "+" << c.length;
    if (reply.found) {
      EXPECT_EQ(reply.found->start, c.start);
    }
    refused += !c.recorded;
  }
  EXPECT_EQ(dialogue.FilesPastEnd(), refused);
}

TEST(ScanDialogue, TheEarlierRecordsGoOnlyOnceATool) {
  ScanDialogue dialogue;
  dialogue.Begin(MakePlan(Area::FreeSpace), false);
  // The shell's own lines: the shell may still fail to authenticate.
  EXPECT_FALSE(dialogue.OnLine("AUTHENTICATED").replaceRecords);
  EXPECT_FALSE(dialogue.OnLine("PROCESSEDAUTHENTICATION").replaceRecords);
  EXPECT_TRUE(dialogue.OnLine("VDB,embedded_start,0").replaceRecords);
  EXPECT_FALSE(dialogue.OnLine("VDB,blockSize,4096").replaceRecords);  // once only

  dialogue.Begin(MakePlan(Area::EntireDevice), true);  // a resumed scan keeps them
  EXPECT_FALSE(dialogue.OnLine("Delvemark,prompt:").replaceRecords);
}

TEST(ScanDialogue, WarningsAreKeptAndTheScanGoesOn) {
  ScanDialogue dialogue;
  dialogue.Begin(MakePlan(Area::EntireDevice), true);
  dialogue.OnLine("Delvemark,0,Warning,the custom-format file is damaged, built-in formats only");
  dialogue.OnLine("Delvemark,0,FilesCreated");
  ASSERT_EQ(dialogue.Warnings().size(), 1u);
  EXPECT_EQ(dialogue.Warnings()[0], "the custom-format file is damaged, built-in formats only");
  EXPECT_TRUE(dialogue.Busy());
  dialogue.OnLine("Delvemark,0,Finished");
  EXPECT_EQ(dialogue.Finish(), End::Completed);
}

TEST(ScanDialogue, TheQueueOrTheShellEndingBeforeFinishedEndsTheScan) {
  ScanDialogue dialogue;
  dialogue.Begin(MakePlan(Area::EntireDevice), true);
  const auto reply = dialogue.OnLine("ALLDONE");
  EXPECT_TRUE(reply.ended);
  EXPECT_EQ(dialogue.Ending(), End::ToolEnded);

  dialogue.Begin(MakePlan(Area::EntireDevice), true);
  EXPECT_TRUE(dialogue.ToolGone().ended);
  EXPECT_EQ(dialogue.Ending(), End::ToolEnded);

  // After "Finished" the shell going is the end the scan waited for.
  dialogue.Begin(MakePlan(Area::EntireDevice), true);
  dialogue.OnLine("Delvemark,0,Finished");
  EXPECT_TRUE(dialogue.ToolGone().finishNow);
  EXPECT_EQ(dialogue.Finish(), End::Completed);
}

}  // namespace
