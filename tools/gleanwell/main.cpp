// Gleanwell: copies the salvaged files out of a device, one file at a time,
// asking for each:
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
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Text.h"
#include "tools/common/LineIO.h"
#include "tools/common/OutputFile.h"
#include "tools/common/SourceFile.h"
#include "tools/gleanwell/Extractor.h"

namespace {

using toolio::WriteLine;

class Source {
 public:
  ~Source() { close(); }
  const std::string& path() const { return path_; }
  bool known() const { return !path_.empty(); }
  void use(const std::string& path) {
    if (path != path_) close();
    path_ = path;
  }
  // The open descriptor, or -1 after reporting why not.
  int fd() {
    if (fd_ < 0) {
      std::string why;
      const toolio::Source opened = toolio::OpenSource(path_, &why);
      fd_ = opened.fd;
      struct stat st {};
      if (fd_ < 0) {
        WriteLine("FATALDISKERROR:cannot open " + path_ + ": " + why);
      } else if (opened.size == 0 && ::fstat(fd_, &st) == 0 && S_ISBLK(st.st_mode)) {
        // A detached loop device, a reader without its card.
        WriteLine("FATALDISKERROR:" + path_ + " holds no medium any more (0 bytes)");
        close();
      }
    }
    return fd_;
  }

 private:
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  std::string path_;
  int fd_ = -1;
};

}  // namespace

int main(int argc, char**) {
  if (argc > 1) {
    WriteLine("usage: Gleanwell (answers its numbered prompts on standard input; see the prompts #,0 to #,4)", 2);
    return 2;
  }
  toolio::LineReader input(0, [](uint64_t bytes) { WriteLine("#,E,LineTooLong," + toolio::DroppedLineText(bytes)); });
  // Paths are taken exactly as given (a name may end in a blank); the other
  // answers without surrounding blanks.
  auto askPath = [&](const char* prompt) -> std::optional<std::string> {
    WriteLine(prompt);
    return input.next();
  };
  auto ask = [&](const char* prompt) -> std::optional<std::string> {
    auto answer = askPath(prompt);
    if (answer) *answer = std::string(base::Trim(*answer));
    return answer;
  };

  Extractor extractor({
      [](uint64_t bytes) { WriteLine("#,5," + std::to_string(bytes)); },
      [](uint64_t count) { WriteLine("#,BadBlock," + std::to_string(count)); },
      [] { WriteLine("#,E,DiskFull"); },
      [](const std::string& text) { WriteLine("FATALDISKERROR:" + text); },
  });
  Source source;

  for (;;) {
    auto next = ask("#,0");
    if (!next || *next == "0") return 0;
    if (*next != "1" && *next != "2") continue;
    if (*next == "1" || !source.known()) {
      auto path = askPath("#,1");
      if (!path) return 0;
      source.use(*path);
    }
    auto blockAnswer = ask("#,2");
    if (!blockAnswer) return 0;
    auto outputPath = askPath("#,3");
    if (!outputPath) return 0;
    auto range = ask("#,4");
    if (!range) return 0;

    uint64_t blockSize = base::ParseU64(*blockAnswer).value_or(0);
    if (blockSize == 0 || blockSize > (64u << 20)) blockSize = Extractor::kDefaultBlockSize;
    auto fields = base::Split(*range, ',');
    auto start = fields.size() == 2 ? base::ParseU64(fields[0]) : std::nullopt;
    auto length = fields.size() == 2 ? base::ParseU64(fields[1]) : std::nullopt;
    if (!start || !length) {
      WriteLine("#,E,BadRange," + *range);
      continue;
    }
    const toolio::NamedOutputFile output = toolio::ParseOutputFileAnswer(*outputPath);
    std::string why = "names no file made for it";
    int out = output.made ? toolio::OpenOutputFile(output.path, &why, toolio::IfMissing::Refuse, output.made) : -1;
    if (out < 0) {
      WriteLine("#,E,OutputRefused," + output.path + ": " + why);
      continue;
    }
    int in = source.fd();
    Extractor::Result result =
        in < 0 ? Extractor::Result::Lost : extractor.copy(in, source.path(), *start, *length, blockSize, out);
    if (::close(out) != 0 && (errno == ENOSPC || errno == EDQUOT) && result == Extractor::Result::Copied) {
      WriteLine("#,E,DiskFull");
      result = Extractor::Result::DiskFull;
    }
    if (result == Extractor::Result::DiskFull) return 1;
    if (result == Extractor::Result::Lost) {
      WriteLine("#,E,SourceLost");
      return 1;
    }
  }
}
