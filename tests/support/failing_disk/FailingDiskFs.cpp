// A failing disk for tests and benchmarks: a FUSE file system that serves an
// image file as "disk", with read errors on chosen sectors, a delay on every
// failing read, a slow area, and a switch that makes every read fail from
// then on (a pulled cable, a dead backing file).
//
//   lq_failing_disk <image> <mountpoint> [--sector=N] [--bad=FIRST+COUNT,...]
//                   [--bad-file=PATH] [--fail-delay-ms=N] [--slow=FIRST+COUNT:USEC]
//                   [--die-after-reads=N] [--hold-while=PATH]
//                   [fuse options]
//
// Sectors are counted in --sector bytes (512 when not given). A read that
// touches a bad sector fails whole with EIO, as a disk's read command does.
// The file "control" reports "reads R\nfailed F\n" (read requests served and
// how many of them failed) and takes the commands "die" (every read fails
// with EIO from now on; --die-after-reads does it by itself after that many
// reads), "die ENXIO" (with ENXIO) and "reset" (counters to 0).
//
// With --hold-while, a read of the disk that comes while the file PATH exists
// waits until it is removed, the way a disk that stalls keeps a reader in the
// kernel; PATH.held exists while one waits. The file system serves one
// request at a time, so everything waits meanwhile, "control" too.
#define FUSE_USE_VERSION 31

#include <fuse3/fuse.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Area {
  uint64_t first = 0;
  uint64_t count = 0;
};

struct Disk {
  int image = -1;
  uint64_t size = 0;
  uint64_t sector = 512;
  std::map<uint64_t, uint64_t> bad;  // first sector -> one past the last
  unsigned failDelayMs = 0;
  Area slow;
  unsigned slowDelayUs = 0;
  std::atomic<int> deadErrno{0};
  uint64_t dieAfterReads = 0;  // 0: only on command
  std::atomic<uint64_t> reads{0};
  std::atomic<uint64_t> failed{0};
  std::string holdPath;  // reads wait while this file exists
  pid_t parent = 0;      // the test that started the disk
};

Disk disk;

constexpr const char* kDisk = "/disk";
constexpr const char* kControl = "/control";

bool Overlaps(uint64_t from, uint64_t to, const Area& a) { return a.count && from < a.first + a.count && to > a.first; }

bool TouchesBad(uint64_t off, uint64_t len) {
  if (len == 0) return false;
  uint64_t first = off / disk.sector, last = (off + len - 1) / disk.sector;
  auto it = disk.bad.upper_bound(first);
  if (it != disk.bad.begin()) {
    auto before = std::prev(it);
    if (before->second > first) return true;
  }
  return it != disk.bad.end() && it->first <= last;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

void WaitWhileHeld() {
  if (disk.holdPath.empty() || !Exists(disk.holdPath)) return;
  const std::string held = disk.holdPath + ".held";
  ::close(::open(held.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  // A test that died holding the disk can never release it: without its
  // parent the hold ends, or every reader of the mount would wait for good.
  while (Exists(disk.holdPath) && ::getppid() == disk.parent) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ::unlink(held.c_str());
}

std::string ControlText() {
  return "reads " + std::to_string(disk.reads.load()) + "\nfailed " + std::to_string(disk.failed.load()) + "\n";
}

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
  std::memset(st, 0, sizeof *st);
  if (std::strcmp(path, "/") == 0) {
    st->st_mode = S_IFDIR | 0755;
    st->st_nlink = 2;
  } else if (std::strcmp(path, kDisk) == 0) {
    st->st_mode = S_IFREG | 0444;
    st->st_nlink = 1;
    st->st_size = static_cast<off_t>(disk.size);
  } else if (std::strcmp(path, kControl) == 0) {
    st->st_mode = S_IFREG | 0600;
    st->st_nlink = 1;
    st->st_size = 4096;
  } else {
    return -ENOENT;
  }
  return 0;
}

int ReadDir(const char* path, void* buf, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
  if (std::strcmp(path, "/") != 0) return -ENOENT;
  fill(buf, ".", nullptr, 0, fuse_fill_dir_flags{});
  fill(buf, "..", nullptr, 0, fuse_fill_dir_flags{});
  fill(buf, kDisk + 1, nullptr, 0, fuse_fill_dir_flags{});
  fill(buf, kControl + 1, nullptr, 0, fuse_fill_dir_flags{});
  return 0;
}

int Open(const char* path, fuse_file_info* fi) {
  if (std::strcmp(path, kControl) == 0) {
    fi->direct_io = 1;  // counters are read fresh every time
    return 0;
  }
  if (std::strcmp(path, kDisk) != 0) return -ENOENT;
  if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  return 0;
}

int Read(const char* path, char* buf, size_t size, off_t offset, fuse_file_info*) {
  if (std::strcmp(path, kControl) == 0) {
    std::string text = ControlText();
    if (static_cast<size_t>(offset) >= text.size()) return 0;
    size_t n = std::min(size, text.size() - static_cast<size_t>(offset));
    std::memcpy(buf, text.data() + offset, n);
    return static_cast<int>(n);
  }
  WaitWhileHeld();
  const uint64_t off = static_cast<uint64_t>(offset);
  if (off >= disk.size) return 0;
  const uint64_t len = std::min<uint64_t>(size, disk.size - off);
  if (++disk.reads == disk.dieAfterReads) disk.deadErrno = EIO;
  if (int dead = disk.deadErrno.load()) {
    disk.failed++;
    if (disk.failDelayMs) std::this_thread::sleep_for(std::chrono::milliseconds(disk.failDelayMs));
    return -dead;
  }
  if (TouchesBad(off, len)) {
    disk.failed++;
    if (disk.failDelayMs) std::this_thread::sleep_for(std::chrono::milliseconds(disk.failDelayMs));
    return -EIO;
  }
  if (disk.slowDelayUs && Overlaps(off / disk.sector, (off + len + disk.sector - 1) / disk.sector, disk.slow))
    std::this_thread::sleep_for(std::chrono::microseconds(disk.slowDelayUs));
  size_t done = 0;
  while (done < len) {
    ssize_t r = ::pread(disk.image, buf + done, len - done, static_cast<off_t>(off + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return r < 0 ? -errno : static_cast<int>(done);
    done += static_cast<size_t>(r);
  }
  return static_cast<int>(done);
}

int Write(const char* path, const char* buf, size_t size, off_t, fuse_file_info*) {
  if (std::strcmp(path, kControl) != 0) return -EROFS;
  std::string command(buf, size);
  while (!command.empty() && (command.back() == '\n' || command.back() == ' ')) command.pop_back();
  if (command == "die") {
    disk.deadErrno = EIO;
  } else if (command == "die ENXIO") {
    disk.deadErrno = ENXIO;
  } else if (command == "reset") {
    disk.reads = 0;
    disk.failed = 0;
  } else {
    return -EINVAL;
  }
  return static_cast<int>(size);
}

int Truncate(const char* path, off_t, fuse_file_info*) { return std::strcmp(path, kControl) == 0 ? 0 : -EROFS; }

bool ParseArea(const std::string& text, Area* a) {
  auto plus = text.find('+');
  char* end = nullptr;
  a->first = std::strtoull(text.c_str(), &end, 10);
  if (end == text.c_str()) return false;
  a->count = plus == std::string::npos ? 1 : std::strtoull(text.c_str() + plus + 1, nullptr, 10);
  return a->count > 0;
}

void AddBad(const Area& a) {
  uint64_t from = a.first, to = a.first + a.count;
  auto it = disk.bad.upper_bound(from);
  if (it != disk.bad.begin() && std::prev(it)->second >= from) {
    --it;
    from = it->first;
    to = std::max(to, it->second);
    it = disk.bad.erase(it);
  }
  while (it != disk.bad.end() && it->first <= to) {
    to = std::max(to, it->second);
    it = disk.bad.erase(it);
  }
  disk.bad[from] = to;
}

bool Option(const std::string& arg, const char* name, std::string* value) {
  std::string prefix = std::string(name) + "=";
  if (arg.rfind(prefix, 0) != 0) return false;
  *value = arg.substr(prefix.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(
        stderr,
        "usage: %s <image> <mountpoint> [--sector=N] [--bad=FIRST+COUNT,...] [--bad-file=PATH] "
        "[--fail-delay-ms=N] [--slow=FIRST+COUNT:USEC] [--die-after-reads=N] [--hold-while=PATH] [fuse options]\n",
        argv[0]);
    return 2;
  }
  // The disk goes when the test that started it goes, killed or not: its
  // mount left behind would answer nobody.
  disk.parent = ::getppid();
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  disk.image = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (disk.image < 0 || ::fstat(disk.image, &st) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  disk.size = static_cast<uint64_t>(st.st_size);
  std::vector<char*> fuseArgs{argv[0], argv[2]};
  std::vector<std::string> badLists;
  for (int i = 3; i < argc; ++i) {
    std::string arg = argv[i], value;
    if (Option(arg, "--sector", &value)) {
      disk.sector = std::strtoull(value.c_str(), nullptr, 10);
      if (disk.sector == 0) disk.sector = 512;
    } else if (Option(arg, "--bad", &value)) {
      badLists.push_back(value);
    } else if (Option(arg, "--bad-file", &value)) {
      std::ifstream in(value);
      uint64_t first, count;
      while (in >> first >> count) badLists.push_back(std::to_string(first) + "+" + std::to_string(count));
    } else if (Option(arg, "--die-after-reads", &value)) {
      disk.dieAfterReads = std::strtoull(value.c_str(), nullptr, 10);
    } else if (Option(arg, "--hold-while", &value)) {
      disk.holdPath = value;
    } else if (Option(arg, "--fail-delay-ms", &value)) {
      disk.failDelayMs = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
    } else if (Option(arg, "--slow", &value)) {
      auto colon = value.find(':');
      if (colon == std::string::npos || !ParseArea(value.substr(0, colon), &disk.slow)) {
        std::fprintf(stderr, "bad --slow value: %s\n", value.c_str());
        return 2;
      }
      disk.slowDelayUs = static_cast<unsigned>(std::strtoul(value.c_str() + colon + 1, nullptr, 10));
    } else {
      fuseArgs.push_back(argv[i]);
    }
  }
  for (const auto& list : badLists) {
    size_t at = 0;
    while (at <= list.size()) {
      size_t comma = list.find(',', at);
      std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
      Area a;
      if (!item.empty()) {
        if (!ParseArea(item, &a)) {
          std::fprintf(stderr, "bad sector list item: %s\n", item.c_str());
          return 2;
        }
        AddBad(a);
      }
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
  }
  fuse_operations ops{};
  ops.getattr = GetAttr;
  ops.readdir = ReadDir;
  ops.open = Open;
  ops.read = Read;
  ops.write = Write;
  ops.truncate = Truncate;
  fuseArgs.push_back(nullptr);
  return fuse_main(static_cast<int>(fuseArgs.size() - 1), fuseArgs.data(), &ops, nullptr);
}
