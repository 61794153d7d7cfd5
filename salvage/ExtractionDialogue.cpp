/*
 * Answers the extraction tool line by line as a state machine and keeps a progress record for each
 * item of the job. OnLine compares each question with expect_, the one state that says what may
 * come next, and a line out of turn ends the run through Refuse. A file is judged only when the
 * tool asks for the next one: SettleCurrent closes the old record, then AnnounceNext makes the
 * next output file. Every ending passes through Finish, after which further lines change nothing.
 * The lists for the report are worked out from the progress records on each call.
 */
#include "salvage/ExtractionDialogue.h"

#include "core/ToolLine.h"

// The size is taken from job_, not from the parameter, which has been moved from by then; job_
// must stay declared before progress_.
ExtractionDialogue::ExtractionDialogue(SalvageJob job, String blockSize, MakeOutputFile makeOutputFile)
    : job_(std::move(job)),
      blockSize_(std::move(blockSize)),
      makeOutputFile_(std::move(makeOutputFile)),
      progress_(job_.size()) {}

ExtractionDialogue::Reply ExtractionDialogue::OnLine(std::string_view line) {
  using namespace ToolLine;
  // Keeps the first ending: an end marker that arrives after Completed cannot turn it into
  // ToolEnded.
  if (!Busy()) return {};
  if (line == kQueueEnd) return Finish(End::ToolEnded, true);
  // The progress test comes first: "#,5" is progress whatever follows.
  if (BeginsWith(line, "#,5")) {
    if (expect_ != Expect::Copy) return Refuse(line);
    const uint64_t bytes = FieldNumber(line, 3);
    bytesDone_ += bytes;
    Current()->copied += bytes;
    return {};
  }
  if (BeginsWith(line, "FATALDISKERROR:")) {
    // This does not end the salvage, and expect_ stays as it is. The mark on the current file
    // makes it settle as Incomplete even if its byte count comes out right.
    fatal_ = true;
    lastFatal_ = String(std::string(line.substr(std::string_view("FATALDISKERROR:").size())));
    if (Progress* current = Current()) current->failed = true;
    return {};
  }
  // Null between files. The states from Source to Range are entered only after AnnounceNext has
  // set current_, so the answers below may use item once expect_ has been checked.
  const SalvageItem* item = current_ ? &job_[*current_] : nullptr;
  if (BeginsWith(line, "#,0")) {
    // Copy is accepted too, because the next "#,0" is the only sign that a copy has come to its
    // end.
    if (expect_ != Expect::Next && expect_ != Expect::Copy) return Refuse(line);
    SettleCurrent();
    return AnnounceNext();
  }
  if (BeginsWith(line, "#,1")) {
    if (expect_ != Expect::Source && expect_ != Expect::BlockSizeOrSource) return Refuse(line);
    expect_ = Expect::BlockSize;
    return {.answer = item->source};
  }
  if (BeginsWith(line, "#,2")) {
    if (expect_ != Expect::BlockSize && expect_ != Expect::BlockSizeOrSource) return Refuse(line);
    expect_ = Expect::Path;
    return {.answer = blockSize_};
  }
  if (BeginsWith(line, "#,3")) {
    if (expect_ != Expect::Path) return Refuse(line);
    expect_ = Expect::Range;
    // From here on an early end makes the file Incomplete; while it is still Made, Finish leaves
    // it alone and NotBegun lists it.
    Current()->status = Status::Handed;
    ++begun_;
    return {.answer = Current()->file.path};
  }
  if (BeginsWith(line, "#,4")) {
    if (expect_ != Expect::Range) return Refuse(line);
    expect_ = Expect::Copy;
    Current()->status = Status::Copying;
    // From the integers themselves: a double would round offsets past 2^53.
    return {.answer = String::FromUInt(item->start) + "," + String::FromUInt(item->length)};
  }
  if (BeginsWith(line, "#,")) {
    // These two endings are taken in whatever state the dialogue is, unlike the reports below,
    // which count only during a copy.
    if (FieldIs(line, 3, "DiskFull")) return Finish(End::DiskFull, true);
    if (FieldIs(line, 2, "E") && FieldIs(line, 3, "SourceLost")) return Finish(End::SourceLost, true);
    if (expect_ == Expect::Copy && FieldIs(line, 2, "BadBlock")) {
      // The count runs over the whole run: what it grew by belongs to this file.
      const uint64_t count = FieldNumber(line, 3);
      // With 3 blocks counted before and a report of 5, this file gets 2 more.
      if (count > badBlocks_) Current()->badBlocks += count - badBlocks_;
      badBlocks_ = count;
      return {};
    }
    if (expect_ == Expect::Copy && FieldIs(line, 2, "E") &&
        (FieldIs(line, 3, "OutputRefused") || FieldIs(line, 3, "BadRange"))) {
      // With current_ cleared, the next "#,0" finds nothing to settle and the file stays Skipped.
      // It still counts in begun_.
      Skip(*current_, String(std::string(AfterComma(line, 2))));
      current_.reset();
      expect_ = Expect::Next;
      return {};
    }
  }
  return Refuse(line);
}

ExtractionDialogue::Reply ExtractionDialogue::Stop() {
  if (!Busy()) return {};
  return Finish(End::Stopped, true);
}

ExtractionDialogue::Reply ExtractionDialogue::ToolGone() {
  if (!Busy()) return {};
  return Finish(End::ToolEnded, false);
}

ExtractionDialogue::Reply ExtractionDialogue::AnnounceNext() {
  while (next_ < job_.size()) {
    const size_t index = next_++;
    const SalvageItem& item = job_[index];
    OutputFile file = makeOutputFile_(item);
    if (file.folderMoved) {
      // The item keeps its Waiting status, so NotBegun reports it.
      --next_;  // not begun
      folderProblem_ = file.problem;
      return Finish(End::OutputFolderMoved, true);
    }
    if (file.path.empty()) {
      Skip(index, file.problem);
      continue;
    }
    progress_[index].status = Status::Made;
    progress_[index].file = std::move(file);
    current_ = index;
    // Compared before lastSource_ is overwritten. Items skipped above never reach this point, so
    // lastSource_ is the source of the last file announced to the tool.
    const bool sameSource = lastSource_ && lastSource_->equalsExactly(item.source);
    lastSource_ = item.source;
    // After "2" the tool asks for the source only when it has none.
    expect_ = sameSource ? Expect::BlockSizeOrSource : Expect::Source;
    return {.answer = String(sameSource ? "2" : "1")};
  }
  current_.reset();
  expect_ = Expect::Nothing;
  // The tool is not stopped here: the answer "0" tells it that no file is left.
  Reply reply = Finish(End::Completed, false);
  reply.answer = String("0");
  return reply;
}

void ExtractionDialogue::SettleCurrent() {
  Progress* current = Current();
  if (!current) return;
  // Missing bytes or a fatal error outweigh bad blocks, so a short copy is Incomplete and never
  // Damaged. A file that was announced but not yet copying keeps its status.
  if (current->status == Status::Copying) {
    const SalvageItem& item = job_[*current_];
    if (current->failed || current->copied != item.length)
      current->status = Status::Incomplete;
    else if (current->badBlocks == 0)
      current->status = Status::Complete;
    else
      current->status = current->badBlocks >= BlocksOf(item) ? Status::Unreadable : Status::Damaged;
  }
  current_.reset();
}

uint64_t ExtractionDialogue::BlocksOf(const SalvageItem& item) const {
  uint64_t bs = 0;
  for (char c : blockSize_.toStdString()) {
    // Reading stops at the first character that is not a digit, so "4096 " gives 4096 and an empty
    // text gives 0.
    if (c < '0' || c > '9' || bs > UINT64_MAX / 10) break;
    bs = bs * 10 + static_cast<uint64_t>(c - '0');
  }
  if (bs == 0) bs = 512;  // what the tool takes for a block size it cannot use
  // The offset within the first block is added before rounding up. Start 1000 and length 100 with
  // blocks of 512 give (488 + 100 + 511) / 512 = 2, as the range crosses the boundary at 1024.
  return (item.start % bs + item.length + bs - 1) / bs;
}

void ExtractionDialogue::Skip(size_t index, const String& reason) {
  progress_[index].status = Status::Skipped;
  skipReasons_.push_back(reason);
}

ExtractionDialogue::Reply ExtractionDialogue::Finish(End end, bool stopTool) {
  // A file the tool was given and did not finish stays, as far as it got.
  if (Progress* current = Current();
      current && (current->status == Status::Handed || current->status == Status::Copying))
    current->status = Status::Incomplete;
  end_ = end;
  expect_ = Expect::Nothing;
  return {.answer = std::nullopt, .stopTool = stopTool, .ended = true};
}

ExtractionDialogue::Reply ExtractionDialogue::Refuse(std::string_view line) {
  unexpected_ = String(std::string(line));
  return Finish(End::Unexpected, true);
}

size_t ExtractionDialogue::Count(Status status) const {
  size_t count = 0;
  for (const Progress& p : progress_) count += p.status == status;
  return count;
}

ExtractionDialogue::Progress* ExtractionDialogue::Current() { return current_ ? &progress_[*current_] : nullptr; }

std::vector<String> ExtractionDialogue::Incomplete() const {
  std::vector<String> names;
  for (const Progress& p : progress_)
    if (p.status == Status::Incomplete && !p.removed) names.push_back(p.file.shown);
  return names;
}

std::vector<ExtractionDialogue::Damage> ExtractionDialogue::Damaged() const {
  std::vector<Damage> files;
  for (const Progress& p : progress_)
    if (p.status == Status::Damaged && !p.removed) files.push_back({p.file.shown, p.badBlocks});
  return files;
}

std::vector<size_t> ExtractionDialogue::NothingRead() const {
  std::vector<size_t> items;
  for (size_t i = 0; i < progress_.size(); ++i) {
    const Progress& p = progress_[i];
    if (p.status == Status::Unreadable || (p.removed && p.failed)) items.push_back(i);
  }
  return items;
}

// A removed file counts as not begun unless a fatal error hit it or all its blocks were
// unreadable; those are listed by NothingRead.
std::vector<size_t> ExtractionDialogue::NotBegun() const {
  std::vector<size_t> items;
  for (size_t i = 0; i < progress_.size(); ++i) {
    const Progress& p = progress_[i];
    if (p.status == Status::Waiting || p.status == Status::Made ||
        (p.removed && !p.failed && p.status != Status::Unreadable))
      items.push_back(i);
  }
  return items;
}

std::vector<String> ExtractionDialogue::FilesToLookAt() const {
  std::vector<String> names;
  // During the salvage the tool may still be writing to these files, so none is offered for
  // removal.
  if (Busy()) return names;
  for (const Progress& p : progress_)
    if (!p.removed && (p.status == Status::Made || p.status == Status::Handed || p.status == Status::Copying ||
                       p.status == Status::Incomplete || p.status == Status::Unreadable))
      names.push_back(p.file.shown);
  return names;
}

void ExtractionDialogue::FileRemoved(const String& shown) {
  // Items without an output file have an empty shown name, and an empty argument must not mark
  // them all as removed.
  for (Progress& p : progress_)
    if (!p.file.shown.empty() && p.file.shown.equalsExactly(shown)) p.removed = true;
}

std::vector<size_t> ExtractionDialogue::BegunItems() const {
  std::vector<size_t> items;
  for (size_t i = 0; i < progress_.size(); ++i) {
    const Status s = progress_[i].status;
    if (!progress_[i].removed && (s == Status::Handed || s == Status::Copying || s == Status::Complete ||
                                  s == Status::Damaged || s == Status::Unreadable || s == Status::Incomplete))
      items.push_back(i);
  }
  return items;
}
