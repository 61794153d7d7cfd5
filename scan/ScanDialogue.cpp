#include "scan/ScanDialogue.h"

#include <algorithm>
#include <limits>

#include "core/DeviceExtent.h"
#include "core/LogModule.h"
#include "core/ToolLine.h"
#include "scan/FreeSpaceMap.h"

namespace {

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
// Error lines kept word for word; a scanner that refuses every segment of a
// long map says the same thing each time.
constexpr size_t kErrorLinesKept = 10;

}  // namespace

void ScanDialogue::Begin(const Plan& plan, bool keepRecords) {
  plan_ = plan;
  ++serial_;
  end_ = End::None;
  finished_ = false;
  resumable_ = false;
  recordsPending_ = !keepRecords;
  progressSeen_ = false;
  mapDone_ = false;
  badBlocks_ = 0;
  fatal_ = false;
  errorText_ = String();
  errors_.clear();
  errorCount_ = 0;
  warnings_.clear();
  pastEnd_ = 0;
  segmentsDone_ = 0;
  segmentLength_ = 0;
  nextSegment_ = 0;
  mapLine_ = String();
  mapBlockRatio_ = 0;
  waitingLines_.clear();
  if (plan_.area == Area::FreeSpace) {
    segmentCount_ = 0;  // until the map says
    runStart_ = 0;
  } else {
    segmentCount_ = -1;
    runStart_ = std::min(plan_.offset, plan_.deviceSize);
    waitingLines_.push_back(EntireDeviceLine(plan_.values, runStart_, plan_.deviceSize - runStart_));
  }
  position_ = runStart_;
}

ScanDialogue::Reply ScanDialogue::OnLine(std::string_view line) { return Handle(line, nullptr); }

ScanDialogue::Reply ScanDialogue::OnLineToKeep(String&& line) { return Handle(ToolLine::View(line), &line); }

// kept: the line's own storage, which a map line may be taken from.
ScanDialogue::Reply ScanDialogue::Handle(std::string_view line, String* kept) {
  using namespace ToolLine;
  if (!Busy()) return {};  // no scan: even a prompt stays unanswered
  const ScanLineKind kind = ClassifyScanLine(line);
  Reply reply;
  // The earlier records go once a tool of the new scan speaks, so a shell
  // that never came up leaves them standing.
  if (recordsPending_ && kind != ScanLineKind::Other && kind != ScanLineKind::QueueEnd) {
    recordsPending_ = false;
    reply.replaceRecords = true;
  }
  auto with = [&reply](Reply more) {
    more.replaceRecords = reply.replaceRecords;
    return more;
  };
  switch (kind) {
    case ScanLineKind::ArgumentPrompt:
      return with(ArgumentPrompt());
    case ScanLineKind::SourcePrompt:
      reply.answer = SourceLine(plan_.devicePath);
      break;
    case ScanLineKind::QueueEnd:
      // The queue ran out: after "Finished" that is the normal end.
      if (finished_) {
        reply.finishNow = true;
        break;
      }
      MarkResumable();
      return with(EndNow(End::ToolEnded, true));
    case ScanLineKind::Progress:
      progressSeen_ = true;
      position_ = ScanPosition(FieldNumber(line, 2), runStart_, segmentsDone_, plan_.deviceSize);
      reply.progress = true;
      break;
    case ScanLineKind::BadBlocks:
      progressSeen_ = true;  // it has read the device
      badBlocks_ = static_cast<int64_t>(std::min<uint64_t>(FieldNumber(line, 3), kInt64Max));
      break;
    case ScanLineKind::FileFound: {
      progressSeen_ = true;
      FoundFileLine found = ReadFoundFileLine(line);
      if (LiesOnDevice(found.start, found.length, plan_.deviceSize))
        reply.found = std::move(found);
      else
        ++pastEnd_;
      break;
    }
    case ScanLineKind::Finished:
      finished_ = true;
      reply.finishing = true;
      break;
    case ScanLineKind::Question:
      reply.answer = String("0");
      break;
    case ScanLineKind::Warning:
      warnings_.push_back(ToolMessage(line));
      break;
    case ScanLineKind::Error:
      return with(ErrorLine(line, false));
    case ScanLineKind::FatalDiskError:
      return with(ErrorLine(line, true));
    case ScanLineKind::MapBlockSize:
      mapBlockRatio_ = FieldNumber(line, 3) / FreeSpaceMap::kSectorBytes;
      break;
    case ScanLineKind::MapSegments:
      mapLine_ = kept ? std::move(*kept) : String::FromBytes(std::string(line));
      segmentCount_ =
          static_cast<int64_t>(std::min<uint64_t>(FreeSpaceMap::SegmentCount(ToolLine::View(mapLine_)), kInt64Max));
      break;
    case ScanLineKind::SetupDone:
      return with(SetupDone());
    case ScanLineKind::OtherScanner:
    case ScanLineKind::MapEmbeddedStart:
    case ScanLineKind::MapTotalBlocks:
    case ScanLineKind::Other:
      break;
  }
  return reply;
}

ScanDialogue::Reply ScanDialogue::ArgumentPrompt() {
  Reply reply;
  if (!waitingLines_.empty()) {
    reply.answer = waitingLines_.front();
    waitingLines_.erase(waitingLines_.begin());
  } else if (nextSegment_ < segmentCount_) {
    reply.answer = Setup_NewSegment();
  } else {
    reply.answer = String("q");
  }
  return reply;
}

String ScanDialogue::Setup_NewSegment() {
  // After a fatal disk error no further segment goes out.
  if (fatal_) {
    segmentCount_ = std::min<int64_t>(segmentCount_, 0);
    mapBlockRatio_ = 0;
  }
  LogModule::Application_Log("SCANNING FROM THE START OF SEGMENT " + String::FromInt(nextSegment_));
  if (mapBlockRatio_ == 0 || nextSegment_ >= segmentCount_) return "q";
  const auto segment =
      FreeSpaceMap::SegmentAt(ToolLine::View(mapLine_), static_cast<uint64_t>(nextSegment_), plan_.deviceSize);
  if (!segment) {
    segmentCount_ = nextSegment_;  // it lies past the device's end: the map ends here
    return "q";
  }
  runStart_ = segment->start;
  segmentsDone_ += segmentLength_;
  segmentLength_ = segment->length;
  ++nextSegment_;
  return SegmentLine(plan_.values, segment->start, segment->length);
}

// The map is in (the set-up marker): a map that is missing, that the tool got
// wrong (a count that cannot be read, fewer segments than its count) or that
// holds no free segment ends the scan before the scanner starts.
ScanDialogue::Reply ScanDialogue::SetupDone() {
  mapDone_ = true;
  const std::string_view map = ToolLine::View(mapLine_);
  if (mapBlockRatio_ == 0 || mapLine_.empty()) return EndNow(End::NoMap, true);
  if (!FreeSpaceMap::CountReadable(map) || FreeSpaceMap::SegmentsHeld(map) < FreeSpaceMap::SegmentCount(map))
    return EndNow(End::BadMap, true);
  if (segmentCount_ > 0 && !FreeSpaceMap::SegmentAt(map, 0, plan_.deviceSize)) return EndNow(End::NoMap, true);
  if (segmentCount_ <= 0) return EndNow(End::NoFreeSpace, true);
  // The first segment goes out at the scanner's first prompt: written now,
  // it would reach bash before the scanner starts.
  Reply reply;
  reply.progress = true;
  return reply;
}

ScanDialogue::Reply ScanDialogue::ErrorLine(std::string_view line, bool diskError) {
  const String text = ToolMessage(line);
  // The free-space tool's error is told with the missing map at the marker.
  const bool beforeMap = plan_.area == Area::FreeSpace && !mapDone_;
  if (beforeMap && errorText_.empty()) errorText_ = text;
  if (!diskError) {
    // Only a fatal disk error stops the scan; any other is told at its end.
    ++errorCount_;
    if (errors_.size() < kErrorLinesKept) errors_.push_back(text);
    return {};
  }
  fatal_ = true;
  // The first error says why; what follows it is mostly its consequence.
  if (errorText_.empty()) errorText_ = text;
  if (beforeMap) return {};
  // Before any progress the tool could not scan at all: it would only be
  // told "q" and say "Finished".
  if (!progressSeen_) return EndNow(End::Failed, true);
  return {};
}

ScanDialogue::Reply ScanDialogue::Stop() {
  if (!Busy()) return {};
  MarkResumable();
  return EndNow(End::Stopped, true);
}

ScanDialogue::Reply ScanDialogue::ToolGone() {
  if (!Busy()) return {};
  // The scanner had finished: its shell going is the end it waited for.
  if (finished_) {
    Reply reply;
    reply.finishNow = true;
    return reply;
  }
  MarkResumable();
  return EndNow(End::ToolEnded, false);
}

ScanDialogue::End ScanDialogue::Finish() {
  if (!Finishing()) return End::None;
  if (fatal_)
    end_ = End::Incomplete;
  else if (errorCount_ > 0 && !progressSeen_)
    end_ = End::Failed;  // every line refused: nothing was read
  else
    end_ = End::Completed;
  if (end_ == End::Incomplete) MarkResumable();
  return end_;
}

ScanDialogue::Reply ScanDialogue::EndNow(End end, bool stopTool) {
  end_ = end;
  Reply reply;
  reply.ended = true;
  reply.stopTool = stopTool;
  return reply;
}

uint64_t ScanDialogue::MapSegmentsHeld() const { return FreeSpaceMap::SegmentsHeld(ToolLine::View(mapLine_)); }

bool ScanDialogue::MapCountReadable() const { return FreeSpaceMap::CountReadable(ToolLine::View(mapLine_)); }

void ScanDialogue::MarkResumable() { resumable_ = plan_.area == Area::EntireDevice && position_ < plan_.deviceSize; }
