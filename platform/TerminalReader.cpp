#include "platform/TerminalReader.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "base/Text.h"

namespace {

// What the thread holds for the owner before it stops reading: the child
// then waits on the terminal, as it would for a slow reader.
constexpr size_t kMostHeld = 4 * 1024 * 1024;
// Read at one hold of the lock, so that the owner's Take never waits long.
constexpr size_t kReadRun = 256 * 1024;
// Output already taken is dropped from the front once it is this large.
constexpr size_t kCompactAt = 1024 * 1024;

void Post(int fd) {
  const uint64_t one = 1;
  ssize_t ignored = write(fd, &one, sizeof one);
  (void)ignored;
}

void Clear(int fd) {
  uint64_t count = 0;
  ssize_t ignored = read(fd, &count, sizeof count);
  (void)ignored;
}

}  // namespace

TerminalReader::TerminalReader(int master, bool threaded) : master_(master) {
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  stop_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (threaded && wake_ >= 0 && stop_ >= 0) thread_ = std::thread([this] { Run(); });
}

TerminalReader::~TerminalReader() {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    room_.notify_all();
    Post(stop_);
    thread_.join();
  }
  if (wake_ >= 0) close(wake_);
  if (stop_ >= 0) close(stop_);
}

void TerminalReader::Run() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      room_.wait(lock, [this] { return stopping_ || closed_ || waiting_.size() - taken_ < kMostHeld; });
      if (stopping_ || closed_) return;
    }
    pollfd fds[2] = {{master_, POLLIN, 0}, {stop_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    std::lock_guard lock(mutex_);
    ReadAvailable(kReadRun);
    if (waiting_.size() > taken_ || closed_) Signal();
  }
}

bool TerminalReader::ReadAvailable(size_t most) {
  char chunk[65536];
  for (size_t read = 0; !closed_ && read < most;) {
    const ssize_t n = ::read(master_, chunk, sizeof chunk);
    if (n > 0) {
      lineEnds_.Append(std::string_view(chunk, static_cast<size_t>(n)), waiting_);
      read += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    // EIO: every holder of the terminal's other side has let go of it.
    closed_ = true;
  }
  return closed_;
}

TerminalReader::Taken TerminalReader::Take(std::string& out, size_t most, bool readNow) {
  Taken taken;
  {
    std::lock_guard lock(mutex_);
    if (readNow) ReadAvailable(SIZE_MAX);
    const size_t available = waiting_.size() - taken_;
    const size_t n = available < most ? available : most;
    if (n > 0) {
      if (out.empty() && taken_ == 0 && n == waiting_.size()) {
        out.swap(waiting_);
      } else {
        out.append(waiting_, taken_, n);
      }
      taken_ += n;
      taken.got = true;
    }
    base::DropTakenFront(waiting_, taken_, kCompactAt);
    taken.more = !waiting_.empty();
    taken.closed = closed_ && !taken.more;
    // The wake descriptor stays readable while there is more to take, so the
    // event loop comes back for it after its other work.
    if (taken.more) {
      Signal();
    } else {
      Unsignal();
    }
  }
  room_.notify_one();
  return taken;
}

void TerminalReader::Signal() {
  if (signalled_ || wake_ < 0) return;
  signalled_ = true;
  Post(wake_);
}

void TerminalReader::Unsignal() {
  if (!signalled_ || wake_ < 0) return;
  signalled_ = false;
  Clear(wake_);
}
