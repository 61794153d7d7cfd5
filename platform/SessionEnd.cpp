#include "platform/SessionEnd.h"

#include "platform/ProcessStat.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace SessionEnd {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPollStep = std::chrono::milliseconds(5);
constexpr auto kSlowPollStep = std::chrono::milliseconds(100);
constexpr auto kQuickRounds = std::chrono::milliseconds(500);

struct SessionMember {
  pid_t pid;
  pid_t group;
};

// Every process of the session that has not ended (zombies have).
std::vector<SessionMember> sessionMembers(pid_t session) {
  std::vector<SessionMember> members;
  for (const ProcessStat& stat : AllProcessStats()) {
    if (stat.session == session && !stat.Ended()) members.push_back({stat.pid, stat.group});
  }
  return members;
}

void signalMembers(const std::vector<SessionMember>& members, int signal) {
  for (const auto& member : members) {
    if (member.group > 0) kill(-member.group, signal);
    kill(member.pid, signal);
  }
}

// The background workers, and whether the application waits for them now.
class Workers {
 public:
  ~Workers() { Finish(); }

  void Started() {
    std::lock_guard<std::mutex> hold(lock_);
    ++running_;
    // Once per application object: it waits for the workers as it goes, while
    // the event loop they post to still exists.
    if (!watchingApplication_ && QCoreApplication::instance()) {
      watchingApplication_ = true;
      qAddPostRoutine([] { Instance().ApplicationEnds(); });
    }
  }

  // The worker's last step: nothing of it may run once this has returned.
  void Done(std::function<void()> whenGone) {
    std::lock_guard<std::mutex> hold(lock_);
    if (whenGone && watchingApplication_) {
      if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, std::move(whenGone), Qt::QueuedConnection);
    }
    --running_;
    idle_.notify_all();
  }

  void Finish() {
    std::unique_lock<std::mutex> hold(lock_);
    hurry_ = true;
    idle_.wait(hold, [this] { return running_ == 0; });
    hurry_ = false;
  }

  void ApplicationEnds() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      watchingApplication_ = false;
    }
    Finish();
  }

  int Running() {
    std::lock_guard<std::mutex> hold(lock_);
    return running_;
  }

  bool Hurried() const { return hurry_.load(); }

  static Workers& Instance() {
    static Workers workers;
    return workers;
  }

 private:
  std::mutex lock_;
  std::condition_variable idle_;
  int running_ = 0;
  std::atomic<bool> hurry_{false};
  bool watchingApplication_ = false;
};

bool Hurried() { return Workers::Instance().Hurried(); }

// Sleeps for that long, or less once the application is ending.
void Pause(std::chrono::milliseconds length) {
  const auto until = Clock::now() + length;
  while (!Hurried() && Clock::now() < until)
    std::this_thread::sleep_for(std::min<Clock::duration>(kPollStep, until - Clock::now()));
}

// One try: the terminal's input may be full (the tool stopped reading it),
// and the session is hung up next anyway.
void WriteOnce(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (!(n < 0 && errno == EINTR)) {
      return;
    }
  }
}

// Reaps the child when it has ended (or waits for it); true once reaped.
bool Reap(Child& child, std::optional<int>& status, bool wait) {
  if (child.reaped || child.pid <= 0) return true;
  int result = 0;
  pid_t done;
  do {
    done = waitpid(child.pid, &result, wait ? 0 : WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done == child.pid) {
    child.reaped = true;
    status = result;
  } else if (done < 0) {
    child.reaped = true;  // not ours to wait for any more (reaped elsewhere)
  }
  return child.reaped;
}

std::optional<int> End(Child child, Patience patience, bool waitForChild) {
  std::optional<int> status;
  if (child.pid > 0) {
    const pid_t session = child.pid;
    // Once the child is reaped its number may belong to someone else; a
    // living process with that number means the session is not ours.
    const bool ours = !child.reaped || kill(session, 0) != 0;
    if (ours) {
      // Hang-up first: an interactive bash ignores SIGTERM but passes a
      // hang-up on to its jobs; stopped jobs need SIGCONT to act on it.
      std::vector<SessionMember> members = sessionMembers(session);
      signalMembers(members, SIGHUP);
      signalMembers(members, SIGTERM);
      signalMembers(members, SIGCONT);
    }
    if (child.master >= 0) close(child.master);
    child.master = -1;
    if (ours) {
      std::vector<SessionMember> left;
      for (const auto graceEnds = Clock::now() + patience.grace;;) {
        Reap(child, status, false);
        left = sessionMembers(session);
        if (left.empty() || Clock::now() >= graceEnds || Hurried()) break;
        std::this_thread::sleep_for(kPollStep);
      }
      const auto killingStarts = Clock::now();
      for (const auto killingEnds = killingStarts + patience.killing; !left.empty();) {
        signalMembers(left, SIGKILL);
        Reap(child, status, false);
        if (Clock::now() >= killingEnds || Hurried()) break;
        // A process that outlives the first rounds waits in the kernel: it is
        // looked at less often from then on.
        std::this_thread::sleep_for(Clock::now() - killingStarts < kQuickRounds ? kPollStep : kSlowPollStep);
        left = sessionMembers(session);
      }
    }
    // A child stuck in the kernel is left to its SIGKILL rather than waited
    // for without end off the caller's thread.
    for (const auto reapEnds = Clock::now() + patience.killing; !Reap(child, status, waitForChild);) {
      if (Clock::now() >= reapEnds || Hurried()) break;
      std::this_thread::sleep_for(kSlowPollStep);
    }
  }
  if (child.master >= 0) close(child.master);
  return status;
}

}  // namespace

std::optional<int> EndNow(Child child, Patience patience) { return End(child, patience, true); }

void InBackground(Child child, Farewell farewell) {
  Workers::Instance().Started();
  std::thread([child, farewell = std::move(farewell)]() mutable {
    if (child.pid > 0 && child.master >= 0) {
      if (farewell.interrupt) {
        WriteOnce(child.master, std::string(1, '\x03'));
        Pause(kInterruptSettle);
        WriteOnce(child.master, "\n");
      }
      for (const std::string& line : farewell.lines) WriteOnce(child.master, line + "\n");
    }
    const Patience patience{std::chrono::milliseconds(500), std::chrono::seconds(30)};
    End(child, patience, false);
    if (farewell.finish) {
      for (const auto ends = Clock::now() + patience.killing; !farewell.finish();) {
        if (Clock::now() >= ends || Hurried()) break;
        Pause(std::chrono::milliseconds(50));
      }
    }
    std::function<void()> whenGone = std::move(farewell.whenGone);
    farewell = Farewell();
    Workers::Instance().Done(std::move(whenGone));
  }).detach();
}

int Underway() { return Workers::Instance().Running(); }

}  // namespace SessionEnd
