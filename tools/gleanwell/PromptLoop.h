#pragma once

// Gleanwell's prompt loop: copies the salvaged files out of a device, one
// file at a time, asking for each:
//
//   #,0   1 = a file from a new source follows, 2 = from the same source,
//         0 = no more files (the tool ends)
//   #,1   the source (asked after 1 only)
//   #,2   the block size in bytes
//   #,3   the output file: an existing, empty, regular file of the user who
//         started the tool, reached without symbolic links, named by the
//         identity of the file its caller made and its path (OutputFile.h);
//         a path that leads to another file now is refused
//   #,4   <start>,<length> in bytes
//
// While copying it prints "#,5,<bytes since the last #,5>", "#,BadBlock,<count>"
// (unreadable blocks are written as zeros; the count runs over the whole run),
// "#,E,DiskFull" when the output disk is full (then it ends), and
// "FATALDISKERROR:<text>" when a file's range cannot be read whole (only media
// errors are bad blocks; a source must be a regular file or a block device).
// A source that stops answering (it cannot be opened, holds no medium, is
// gone, or no longer reads what read before) is told with its FATALDISKERROR
// line followed by "#,E,SourceLost", and the tool ends: nothing more of it
// can be read.
// An output file it refuses is reported as "#,E,OutputRefused,<path>: <reason>"
// and skipped; an answer over 64 KiB as "#,E,LineTooLong,<text>" and dropped. It ends at end of input and on the
// terminal's interrupt character. Sources are opened read-only.

namespace gleanwell {

// Reads the answers from `input` and writes every line to `output`; returns
// the tool's exit status.
int RunPromptLoop(int input, int output);

}  // namespace gleanwell
