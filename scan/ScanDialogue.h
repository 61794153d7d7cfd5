#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/String.h"
#include "scan/ScanArguments.h"
#include "scan/ScanOutput.h"

// The scan's side of the exchange with the free-space tool and the scanner,
// one output line of the Scan Shell at a time, with no window and no process:
// the owner passes each line in and carries out the reply (writes the
// answer, records the found file, takes the progress figures, ends the scan).
//
// A scan covers the area it was begun with, whatever the window's radios say
// later. A free-space scan sends the map's segments one per argument prompt,
// the first once the set-up marker has come (Setup_NewSegment); an
// entire-device scan sends its one line. Only a fatal disk error stops the
// segments; any other error line is kept, told at the end, and the scan goes
// on. "Finished" does not end the scan by itself: the owner runs the
// end steps from its event loop (Finish) once the shell's queue has ended
// after it, or after a short wait when that end never comes. Stop ends the
// scan at once and no later end step completes it.
//
// What the tools say is kept whole: the text of a fatal disk error, the
// error lines, the scanner's warnings, the bad blocks met, and the found
// files refused because they lie past the device's end.
class ScanDialogue {
 public:
  enum class Area { FreeSpace, EntireDevice };

  enum class End {
    None,         // no scan yet, or one runs
    Completed,    // finished; error lines met on the way are in ErrorLines
    Incomplete,   // finished, but a fatal disk error cut it short (ErrorText)
    Failed,       // nothing was scanned: a fatal disk error before any progress (ErrorText),
                  // or the scanner refused every line it was given (ErrorLines)
    Stopped,      // the user's Stop
    ToolEnded,    // the queue or the shell ended before "Finished"
    NoFreeSpace,  // the map holds no free segment: the volume is full
    NoMap,        // the free-space tool gave no usable map (ErrorText, when it said why)
    BadMap,       // the map's segment count cannot be read, or it holds fewer segments than its count
  };

  struct Plan {
    Area area = Area::FreeSpace;
    uint64_t deviceSize = 0;
    uint64_t offset = 0;  // where an entire-device scan starts
    ScanLineValues values;
    String devicePath;  // the block device the tools read
  };

  struct Reply {
    std::optional<String> answer;        // the line to write to the tool
    std::optional<FoundFileLine> found;  // a file to record
    bool replaceRecords = false;         // a fresh scan's first tool line: the earlier records go now
    bool progress = false;               // the position moved: take the progress figures
    bool finishing = false;              // "Finished": arm the end steps' wait
    bool finishNow = false;              // the queue ended after "Finished": run the end steps now
    bool ended = false;                  // the scan has just ended otherwise (see Ending)
    bool stopTool = false;               // end the tools' processes now
  };

  // Starts a scan; keepRecords is false when the earlier records are to go
  // (they go at the first line of a tool, so a shell that never starts
  // leaves them).
  void Begin(const Plan& plan, bool keepRecords);
  Reply OnLine(std::string_view line);
  // The same for a line the dialogue may keep: a map line (millions of
  // segments) is then taken over rather than copied.
  Reply OnLineToKeep(String&& line);
  // The user's Stop.
  Reply Stop();
  // The shell ended, or could not go on, before the scan's end.
  Reply ToolGone();
  // The end steps after "Finished": Completed, Incomplete after a fatal disk
  // error, or Failed when the scanner refused every line and read nothing.
  // Nothing (End::None) when the scan is no longer finishing.
  End Finish();

  bool Busy() const { return serial_ > 0 && end_ == End::None; }
  bool Finishing() const { return Busy() && finished_; }
  End Ending() const { return end_; }
  // Counts the scans begun, so that a deferred end step can tell its own.
  uint64_t Serial() const { return serial_; }
  Area ScanArea() const { return plan_.area; }

  // Whether the next entire-device scan may go on where the last one
  // stopped: only an entire-device scan that ended before the device's end,
  // and only while its records stand.
  bool Resumable() const { return resumable_; }
  // The records were replaced (an import, a new scan): nothing resumes.
  void RecordsReplaced() { resumable_ = false; }

  // The position reached on the device, in bytes.
  uint64_t Position() const { return position_; }
  // Where the scanner's current run starts, the bytes of the segments done
  // before it, and the length of the segment being scanned.
  uint64_t RunStart() const { return runStart_; }
  uint64_t SegmentsDone() const { return segmentsDone_; }
  uint64_t SegmentLength() const { return segmentLength_; }
  // The segments of the map (-1 for an entire-device scan) and the next one.
  int64_t SegmentCount() const { return segmentCount_; }
  int64_t NextSegment() const { return nextSegment_; }
  const String& MapLine() const { return mapLine_; }
  // The map's segment records, and whether its count can be read.
  uint64_t MapSegmentsHeld() const;
  bool MapCountReadable() const;
  uint64_t MapBlockRatio() const { return mapBlockRatio_; }
  const std::vector<String>& WaitingLines() const { return waitingLines_; }

  int64_t BadBlocks() const { return badBlocks_; }
  bool FatalDiskError() const { return fatal_; }
  // What the tool said with its fatal disk error, or the free-space tool
  // with its error before the map ("" when none).
  const String& ErrorText() const { return errorText_; }
  // The error lines met (their text after the tag): the first few, and how
  // many there were in all.
  const std::vector<String>& ErrorLines() const { return errors_; }
  uint64_t ErrorLineCount() const { return errorCount_; }
  const std::vector<String>& Warnings() const { return warnings_; }
  // Found files refused for lying past the device's end.
  uint64_t FilesPastEnd() const { return pastEnd_; }

 private:
  Reply Handle(std::string_view line, String* kept);
  Reply ArgumentPrompt();
  // The next free-space segment's argument line, or "q" when none is left.
  String Setup_NewSegment();
  Reply EndNow(End end, bool stopTool);
  Reply ErrorLine(std::string_view text, bool diskError);
  Reply SetupDone();
  void MarkResumable();

  Plan plan_;
  bool finished_ = false;        // the scanner said "Finished"
  bool recordsPending_ = false;  // the earlier records go at the first tool line
  bool progressSeen_ = false;    // a progress, found-file or bad-block line came
  bool mapDone_ = false;         // the set-up marker came
  End end_ = End::None;
  uint64_t serial_ = 0;
  bool resumable_ = false;

  uint64_t position_ = 0;
  uint64_t runStart_ = 0;
  uint64_t segmentsDone_ = 0;
  uint64_t segmentLength_ = 0;
  int64_t segmentCount_ = 0;
  int64_t nextSegment_ = 0;
  String mapLine_;
  uint64_t mapBlockRatio_ = 0;
  std::vector<String> waitingLines_;

  int64_t badBlocks_ = 0;
  bool fatal_ = false;
  String errorText_;
  std::vector<String> errors_;
  uint64_t errorCount_ = 0;
  std::vector<String> warnings_;
  uint64_t pastEnd_ = 0;
};
