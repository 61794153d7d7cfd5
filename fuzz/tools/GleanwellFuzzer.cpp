// Gleanwell's prompt loop over answers from the input, line by line, as its
// caller would write them. The tool runs as whoever fuzzes and writes what
// it is told to, so every path in the answers is the target's own: whatever
// follows a line's first "/" names one of the files in a private folder
// (the source, a small file; three empty output files made anew for every
// input; a name that is missing; a folder), by that name or else by its first
// byte, and "=" just before ":/" stands for the identity of that file
// (<major>:<minor>:<inode>). A line without "/" goes in as it is: an output
// path must hold one to be used, and a relative source is only read. The
// terminal's interrupt character, which ends the tool, is left out.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "tools/common/OutputFile.h"
#include "tools/gleanwell/PromptLoop.h"

namespace {

namespace fs = std::filesystem;

constexpr std::array<const char*, 6> kNames = {"source", "out0", "out1", "out2", "missing", "folder"};

// The private folder, made once and removed at exit; TMPDIR says where
// (a process that fails leaves its folder there).
class Folder {
 public:
  Folder() {
    // The output files are the user's who runs this, also under sudo.
    ::unsetenv("SUDO_UID");
    ::unsetenv("SUDO_GID");
    std::string pattern = (fs::temp_directory_path() / "lq-fuzz-gleanwell-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
    std::string source(8192, '\0');
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>(i * 7 + i / 256);
    std::ofstream(path_ / "source", std::ios::binary) << source;
    fs::create_directory(path_ / "folder");
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  static Folder& Get() {
    static Folder folder;
    return folder;
  }
  // Empty output files: what a salvage makes before it names them.
  void emptyOutputs() const {
    for (const char* name : {"out0", "out1", "out2"}) {
      const int fd = ::open((path_ / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd < 0) std::abort();
      ::close(fd);
    }
  }
  std::string pathOf(std::string_view asked) const {
    for (const char* name : kNames)
      if (asked == name) return path_ / name;
    return path_ / kNames[asked.empty() ? 0 : static_cast<uint8_t>(asked[0]) % kNames.size()];
  }

 private:
  fs::path path_;
};

std::string Identity(const std::string& path) {
  const auto id = toolio::FileIdentityAt(path);
  if (!id) return "0:0:0";
  return std::to_string(id->major) + ":" + std::to_string(id->minor) + ":" + std::to_string(id->inode);
}

// The answers with every path turned into one of the folder's.
std::string Answers(std::string_view input, const Folder& folder) {
  std::string out;
  while (!input.empty()) {
    const size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    if (const size_t slash = line.find('/'); slash != std::string_view::npos) {
      const std::string path = folder.pathOf(line.substr(slash + 1));
      std::string_view before = line.substr(0, slash);
      if (before.size() >= 2 && before.substr(before.size() - 2) == "=:") {
        before.remove_suffix(2);
        out.append(before).append(Identity(path)).append(":");
      } else {
        out.append(before);
      }
      out.append(path);
    } else {
      out.append(line);
    }
    out.push_back('\n');
  }
  std::erase(out, '\x03');
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const Folder& folder = Folder::Get();
  folder.emptyOutputs();
  const std::string answers = Answers(std::string_view(reinterpret_cast<const char*>(data), size), folder);
  const int input = ::memfd_create("lq-fuzz-answers", MFD_CLOEXEC);
  if (input < 0) std::abort();
  if (::write(input, answers.data(), answers.size()) != static_cast<ssize_t>(answers.size()) ||
      ::lseek(input, 0, SEEK_SET) != 0)
    std::abort();
  gleanwell::RunPromptLoop(input, nowhere);
  ::close(input);
  return 0;
}
