#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/String.h"
#include "salvage/SalvageJob.h"

// The salvage's side of the extraction tool's questions, one line at a time.
// The tool asks "#,0" before each file (answered "1" when the file comes
// from another source than the one before, "2" from the same, "0" when no
// file is left), then "#,1" the source, "#,2" the block size, "#,3" the
// output file and "#,4" start and length; while it copies it prints
// "#,5,<bytes since the last report>", "#,BadBlock,<count so far>",
// "FATALDISKERROR:<why>" and "#,E,DiskFull", "#,E,OutputRefused,..." for a
// file it would not write, and "#,E,SourceLost" after the FATALDISKERROR line
// that says why the disk being read stopped answering.
//
// Each output file is made by the owner (MakeOutputFile) when the file is
// announced, before its path goes to the tool; a file that cannot be made is
// skipped and counted, and the output folder gone from its path ends the
// salvage. A file is complete when the tool copied every byte of it without
// an error and without an unreadable block; one copied to its end with
// unreadable blocks (written as zeros by the tool) is damaged, and one whose
// every block was unreadable holds nothing of the file. A full disk, a disk
// that stopped answering, a line the dialogue did not ask for and a tool
// that ends early end the salvage at once; so does Stop.
//
// Once the salvage has ended, the owner removes the files that hold nothing
// (FilesToLookAt, FileRemoved); the report then names only the files that
// are there, and tells the others by their type and place.
class ExtractionDialogue {
 public:
  // The output file made for an item: its path for the tool and the name
  // shown to the user; an empty path and the reason when none could be made.
  struct OutputFile {
    String path;
    String shown;
    String problem;
    bool folderMoved = false;  // the output folder is no longer where its path leads: the salvage ends
  };
  using MakeOutputFile = std::function<OutputFile(const SalvageItem&)>;

  enum class End { None, Completed, Stopped, DiskFull, SourceLost, OutputFolderMoved, ToolEnded, Unexpected };

  // What the owner does after a line.
  struct Reply {
    std::optional<String> answer;  // the line to write to the tool
    bool stopTool = false;         // end the tool's processes now
    bool ended = false;            // the salvage has just ended (see Ending())
  };

  // The marker line the privileged shell prints once its queue has run out,
  // that is once the tool has ended.
  static constexpr std::string_view kQueueEnd = "ALLDONE";

  ExtractionDialogue(SalvageJob job, String blockSize, MakeOutputFile makeOutputFile);

  // The command that runs the tool in the salvage's privileged shell.
  static String Command(const String& sudo, const String& toolRoot, const String& sudoKill) {
    return sudo + toolRoot + "Gleanwell" + sudoKill;
  }

  Reply OnLine(std::string_view line);
  // The user's Stop.
  Reply Stop();
  // The shell went away without its end marker.
  Reply ToolGone();

  bool Busy() const { return end_ == End::None; }
  End Ending() const { return end_; }
  // The line that ended the salvage when it was not expected.
  const String& UnexpectedLine() const { return unexpected_; }
  // What the tool said last of a disk it could not read (its FATALDISKERROR line).
  const String& LastFatalError() const { return lastFatal_; }
  // Why the output folder ended the salvage (End::OutputFolderMoved).
  const String& FolderProblem() const { return folderProblem_; }

  const SalvageJob& Job() const { return job_; }
  uint64_t BytesDone() const { return bytesDone_; }
  uint64_t BadBlocks() const { return badBlocks_; }
  bool FatalError() const { return fatal_; }
  size_t Salvaged() const { return Count(Status::Complete); }
  size_t Skipped() const { return Count(Status::Skipped); }
  // Files handed to the tool so far.
  size_t Begun() const { return begun_; }
  // The shown names of the files the tool began and did not complete.
  std::vector<String> Incomplete() const;
  // How many files the tool was given and did not complete, also those
  // whose file held nothing and is gone.
  size_t Interrupted() const { return Count(Status::Incomplete); }
  // Files copied to their end with unreadable blocks: shown name and count.
  struct Damage {
    String shown;
    uint64_t badBlocks = 0;
    bool operator==(const Damage&) const = default;
  };
  std::vector<Damage> Damaged() const;
  // Items of which nothing could be read: every block unreadable, or a file
  // the tool gave up on with nothing in it. Their files are not kept.
  std::vector<size_t> NothingRead() const;
  // Items the salvage did not get to: never announced, or their file never
  // written to before the salvage ended.
  std::vector<size_t> NotBegun() const;
  // Why files were skipped, one line each.
  const std::vector<String>& SkipReasons() const { return skipReasons_; }
  // Once the salvage has ended: the shown names of the output files that may
  // hold nothing of their file (made but not finished, or unreadable), for
  // the owner to look at and remove; FileRemoved tells the dialogue which went.
  std::vector<String> FilesToLookAt() const;
  void FileRemoved(const String& shown);
  // Items whose output file the tool has been given and still holds something
  // (for the owner's marks).
  std::vector<size_t> BegunItems() const;

 private:
  enum class Status { Waiting, Made, Handed, Copying, Complete, Damaged, Unreadable, Incomplete, Skipped };
  // What the tool may say next.
  enum class Expect { Next, Source, BlockSize, BlockSizeOrSource, Path, Range, Copy, Nothing };
  struct Progress {
    Status status = Status::Waiting;
    OutputFile file;
    uint64_t copied = 0;
    uint64_t badBlocks = 0;  // of this file's own range
    bool failed = false;
    bool removed = false;  // its output file held nothing and is gone
  };

  Reply AnnounceNext();
  void SettleCurrent();
  // Blocks of the tool's block size that the item's range touches.
  uint64_t BlocksOf(const SalvageItem& item) const;
  void Skip(size_t index, const String& reason);
  Reply Finish(End end, bool stopTool);
  Reply Refuse(std::string_view line);
  size_t Count(Status status) const;
  Progress* Current();

  SalvageJob job_;
  String blockSize_;
  MakeOutputFile makeOutputFile_;
  std::vector<Progress> progress_;
  size_t next_ = 0;                // the first item not yet announced
  std::optional<size_t> current_;  // the item the tool's questions are about
  std::optional<String> lastSource_;
  Expect expect_ = Expect::Next;
  End end_ = End::None;
  String unexpected_;
  String lastFatal_;
  String folderProblem_;
  uint64_t bytesDone_ = 0;
  uint64_t badBlocks_ = 0;
  bool fatal_ = false;
  size_t begun_ = 0;
  std::vector<String> skipReasons_;
};
