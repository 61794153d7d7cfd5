/*
 * Walks a folder tree by open descriptors and renames regular files after the title found in their
 * contents. Run opens the root, walk lists one folder and either descends or passes a file on, and
 * renameOne reads the head, determines the kind, obtains a title, makes a name of it and renames
 * inside the same folder descriptor. One RenameSummary travels through the whole walk and gathers
 * counts and problems, so a file that fails does not end the run.
 */
#include "tools/titlewright/FolderRenamer.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "tools/siblings/FileKind.h"
#include "tools/titlewright/BoundedCall.h"
#include "tools/titlewright/Metadata.h"
#include "tools/titlewright/SafeName.h"

namespace {

// The salvage writes one level of folders; far deeper trees are not ours.
constexpr int kDeepest = 16;
constexpr qint64 kHeadBytes = 1 << 20;
constexpr int kMostNumbers = 9999;

struct Descriptor {
  int fd = -1;
  explicit Descriptor(int value) : fd(value) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
};

// Collects the names before anything is renamed, so that a renamed file cannot turn up again in
// the same listing.
std::vector<std::string> entriesOf(int folderFd) {
  std::vector<std::string> names;
  // closedir closes the descriptor it was given; the copy keeps folderFd open for the caller's
  // later openat and rename calls. Both share one read position, so a second listing through
  // folderFd would begin where this one ended.
  const int own = ::dup(folderFd);
  if (own < 0) return names;
  DIR* dir = ::fdopendir(own);
  if (!dir) {
    ::close(own);
    return names;
  }
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

QByteArray readHead(int fd) {
  QByteArray head(static_cast<qsizetype>(kHeadBytes), '\0');
  qsizetype filled = 0;
  while (filled < head.size()) {
    // pread leaves the file offset alone, so a reader that duplicates the descriptor later still
    // starts at byte 0. A file shorter than kHeadBytes ends the loop with n = 0 and gives a
    // shorter head.
    const ssize_t n = ::pread(fd, head.data() + filled, static_cast<size_t>(head.size() - filled), filled);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    filled += n;
  }
  head.truncate(filled);
  return head;
}

std::string joined(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

}  // namespace

RenameSummary FolderRenamer::Run(const std::string& folder) {
  RenameSummary summary;
  Descriptor root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (root.fd < 0) {
    summary.problems.push_back(folder + ": " + std::strerror(errno));
    return summary;
  }
  walk(root.fd, "", 0, summary);
  return summary;
}

void FolderRenamer::walk(int folderFd, const std::string& relative, int depth, RenameSummary& summary) {
  for (const std::string& name : entriesOf(folderFd)) {
    if (stop) return;
    struct stat info {};
    if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      // The root has depth 0, so folders down to depth 15 are entered and anything below them is
      // left as it is.
      if (depth + 1 >= kDeepest) continue;
      Descriptor child(::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (child.fd >= 0) walk(child.fd, joined(relative, name), depth + 1, summary);
    } else if (S_ISREG(info.st_mode)) {
      ++summary.filesSeen;
      renameOne(folderFd, relative, name, summary);
    }
  }
}

void FolderRenamer::renameOne(int folderFd, const std::string& relative, const std::string& name,
                              RenameSummary& summary) {
  std::optional<std::string> title;
  {
    // O_NOFOLLOW and O_NONBLOCK: an entry swapped for a link or a pipe since
    // it was listed is neither followed nor waited on.
    Descriptor file(::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      summary.problems.push_back(joined(relative, name) + ": cannot be read");
      return;
    }
    const QByteArray head = readHead(file.fd);
    const FileKind kind = FileKindOf(head);
    if (Metadata::ReadByLibrary(kind)) {
      // A damaged file can send a library into an endless loop or a giant
      // allocation: the library works on it under a bound, and the file
      // keeps its name when the bound is broken.
      const BoundedCall::Result read = BoundedCall::Run([&] { return readTitle(file.fd, head, kind); }, libraryBounds);
      if (!read.withinBounds) {
        summary.problems.push_back(joined(relative, name) +
                                   ": its contents could not be read within the time and memory allowed; the name is "
                                   "kept");
        return;
      }
      title = read.value;
    } else {
      title = readTitle(file.fd, head, kind);
    }
  }
  if (!title) return;
  const std::optional<std::string> wanted = SafeName::FileName(*title, SafeName::ExtensionOf(name));
  if (!wanted || *wanted == name) return;

  std::string candidate = *wanted;
  // n numbers the next candidate, not the one being tried: the first pass tries the plain name,
  // the pass with n = 3 tries number 2, and the last, with n = 10000, tries number 9999.
  for (int n = 2; n <= kMostNumbers + 1; ++n) {
    // Renaming a file to its own name would fail with EEXIST too, and the loop would then move it
    // on to a higher number.
    if (candidate == name) return;  // its own numbered name already
    if (::renameat2(folderFd, name.c_str(), folderFd, candidate.c_str(), RENAME_NOREPLACE) == 0) {
      ++summary.renamed;
      if (onRenamed) onRenamed({relative, name, candidate});
      return;
    }
    // Only a taken name is worth another number; other errors would most likely repeat for each
    // candidate.
    if (errno != EEXIST) {
      summary.problems.push_back(joined(relative, name) + ": " + std::strerror(errno));
      return;
    }
    candidate = SafeName::Numbered(*wanted, n);
  }
  summary.problems.push_back(joined(relative, name) + ": every numbered name is taken");
}
