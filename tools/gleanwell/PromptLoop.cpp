/*
 * Runs a line dialogue that gathers the answers for one file, checks them, opens both ends and
 * hands the copy to one Extractor. That Extractor and the Source outlive the single file, so the
 * bad block count and an open source descriptor carry over to the next. A refused answer or a
 * failed range returns to the first prompt, while a full disk or a lost source ends the loop with
 * status 1. End of input at a prompt, or the answer 0, ends it with 0.
 */
#include "tools/gleanwell/PromptLoop.h"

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

namespace gleanwell {

namespace {

using toolio::WriteLine;

// Owns the descriptor of the current source, opened at the first fd() call and kept until the path
// changes or the object dies.
class Source {
 public:
  explicit Source(int output) : output_(output) {}
  ~Source() { close(); }
  const std::string& path() const { return path_; }
  bool known() const { return !path_.empty(); }
  void use(const std::string& path) {
    // Naming the same path again keeps the descriptor, and with it the Extractor's reader, which
    // is matched by descriptor and name.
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
        WriteLine("FATALDISKERROR:cannot open " + path_ + ": " + why, output_);
      } else if (opened.size == 0 && ::fstat(fd_, &st) == 0 && S_ISBLK(st.st_mode)) {
        // A detached loop device, a reader without its card.
        WriteLine("FATALDISKERROR:" + path_ + " holds no medium any more (0 bytes)", output_);
        // Resets fd_ to -1, so the caller sees the same result as for a failed open.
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
  int output_;
  std::string path_;
  int fd_ = -1;
};

}  // namespace

int RunPromptLoop(int input, int output) {
  auto say = [output](const std::string& line) { WriteLine(line, output); };
  toolio::LineReader answers(input, [&](uint64_t bytes) { say("#,E,LineTooLong," + toolio::DroppedLineText(bytes)); });
  // Paths are taken exactly as given (a name may end in a blank); the other
  // answers without surrounding blanks.
  auto askPath = [&](const char* prompt) -> std::optional<std::string> {
    say(prompt);
    return answers.next();
  };
  auto ask = [&](const char* prompt) -> std::optional<std::string> {
    auto answer = askPath(prompt);
    if (answer) *answer = std::string(base::Trim(*answer));
    return answer;
  };

  Extractor extractor({
      [&](uint64_t bytes) { say("#,5," + std::to_string(bytes)); },
      [&](uint64_t count) { say("#,BadBlock," + std::to_string(count)); },
      [&] { say("#,E,DiskFull"); },
      [&](const std::string& text) { say("FATALDISKERROR:" + text); },
  });
  Source source(output);

  for (;;) {
    auto next = ask("#,0");
    if (!next || *next == "0") return 0;
    if (*next != "1" && *next != "2") continue;
    // An empty path leaves the source unknown, so a later 2 asks for the path as well.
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

    // An unparsable answer counts as 0 and, like anything above 64 MiB, becomes 512.
    uint64_t blockSize = base::ParseU64(*blockAnswer).value_or(0);
    if (blockSize == 0 || blockSize > (64u << 20)) blockSize = Extractor::kDefaultBlockSize;
    auto fields = base::Split(*range, ',');
    // "4096,512" starts at byte 4096 and copies 512; "4096" alone has one field and is refused.
    auto start = fields.size() == 2 ? base::ParseU64(fields[0]) : std::nullopt;
    auto length = fields.size() == 2 ? base::ParseU64(fields[1]) : std::nullopt;
    if (!start || !length) {
      say("#,E,BadRange," + *range);
      continue;
    }
    // Hides the descriptor parameter of the same name; say() holds its own copy of that.
    const toolio::NamedOutputFile output = toolio::ParseOutputFileAnswer(*outputPath);
    std::string why = "names no file made for it";
    int out = output.made ? toolio::OpenOutputFile(output.path, &why, toolio::IfMissing::Refuse, output.made) : -1;
    if (out < 0) {
      say("#,E,OutputRefused," + output.path + ": " + why);
      continue;
    }
    int in = source.fd();
    Extractor::Result result =
        in < 0 ? Extractor::Result::Lost : extractor.copy(in, source.path(), *start, *length, blockSize, out);
    // Closing can be the first to tell of a full disk; a result other than Copied has already been
    // reported.
    if (::close(out) != 0 && (errno == ENOSPC || errno == EDQUOT) && result == Extractor::Result::Copied) {
      say("#,E,DiskFull");
      result = Extractor::Result::DiskFull;
    }
    if (result == Extractor::Result::DiskFull) return 1;
    if (result == Extractor::Result::Lost) {
      say("#,E,SourceLost");
      return 1;
    }
  }
}

}  // namespace gleanwell
