// The private runtime folder without XDG_RUNTIME_DIR (sudo, su, a console and
// cron drop it): /tmp/lanternquay-<uid>, where any account may have made the
// folder first. Each case runs in a child process of a throwaway account, as
// the application would run, since the folder is settled once per process.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/Paths.h"
#include "tests/support/ThrowawayAccount.h"

namespace {

// All three strings stay empty when the child failed or its answer was incomplete. No case expects
// that combination, so a broken child cannot pass as a result.
struct Seen {
  std::string folder, devices, problem;
};

// What a process of the account finds, with no runtime directory set.
Seen AsAccount(const testsupport::ThrowawayAccount& account) {
  int pipe[2];
  if (::pipe(pipe) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    // The child inherits this process's environment, so values set for the test run have to be
    // removed before the paths are asked for.
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("TMPDIR");
    unsetenv("LQ_DEVICE_DIR");
    // The group must change first: once the user ID is no longer root, the process may not change
    // its group. _exit keeps the child from running the exit handlers it copied from the test
    // program.
    if (::setgid(account.gid()) != 0 || ::setuid(account.uid()) != 0) ::_exit(2);
    // A NUL cannot occur in a path, so it separates the three answers even when some are empty.
    const std::string seen =
        PrivateRuntimeFolderPath().bytes() + '\0' + DeviceDirectory().bytes() + '\0' + PrivateFoldersProblem().bytes();
    const bool written = ::write(pipe[1], seen.data(), seen.size()) == static_cast<ssize_t>(seen.size());
    ::_exit(written ? 0 : 3);
  }
  ::close(pipe[1]);
  std::string text;
  char buffer[512];
  // read returns 0 only when no write end is open any more, so this process has to close its own
  // copy before the loop.
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  Seen seen;
  // If the first NUL is missing, npos + 1 wraps to 0 and the second search fails as well, so
  // checking second is enough.
  const size_t first = text.find('\0'), second = text.find('\0', first + 1);
  if (second == std::string::npos) return seen;
  seen.folder = text.substr(0, first);
  seen.devices = text.substr(first + 1, second - first - 1);
  seen.problem = text.substr(second + 1);
  return seen;
}

int Mode(const std::string& path) {
  // lstat shows a link as itself instead of its target. The mask keeps the sticky and set-ID bits,
  // and -1 matches no mode.
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

TEST(PrivateFolders, AFolderAnotherAccountMadeInTmpIsNeverUsed) {
  testsupport::ThrowawayAccount user("lqown", "Harbour-2024");
  testsupport::ThrowawayAccount other("lqother", "Quay-2024");
  if (!user.skipReason().empty()) GTEST_SKIP() << user.skipReason();
  ASSERT_TRUE(user.ready() && other.ready()) << user.error() << other.error();
  const std::string folder = "/tmp/lanternquay-" + std::to_string(user.uid());
  const std::string elsewhere = "/tmp/lanternquay-planted-" + std::to_string(other.uid());
  // remove_all deletes a link without following it, so the folder behind the link needs its own
  // removal.
  auto clear = [&] {
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(elsewhere);
  };
  // The umask affects the mode of a new directory, so chmod sets it exactly. A failed ASSERT
  // leaves only this lambda, not the test.
  auto make = [](const std::string& path, uid_t owner, gid_t group, mode_t mode) {
    std::filesystem::create_directory(path);
    ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  };
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* problem;  // "" when the folders are used
    std::string refused;  // the folder the problem names
  } cases[] = {
      {"another account's folder", [&] { make(folder, other.uid(), other.gid(), 0700); }, "belongs to another account",
       folder},
      {"another account's folder open to all", [&] { make(folder, other.uid(), other.gid(), 01777); },
       "belongs to another account", folder},
      {"a link to another account's folder",
       [&] {
         make(elsewhere, other.uid(), other.gid(), 0700);
         std::filesystem::create_directory_symlink(elsewhere, folder);
       },
       "is a link or not a folder", folder},
      {"the account's own folder left open to others", [&] { make(folder, user.uid(), user.gid(), 0777); },
       "is open to other accounts (mode 0777)", folder},
      {"the account's own folder with another account's device folder",
       [&] {
         // The outer folder is acceptable here and only "dev" is refused, so the check for an
         // empty folder path does not apply to this case.
         make(folder, user.uid(), user.gid(), 0700);
         make(folder + "/dev", other.uid(), other.gid(), 0700);
       },
       "belongs to another account", folder + "/dev"},
      {"no folder yet", [] {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    c.arrange();
    const Seen seen = AsAccount(user);
    if (*c.problem) {
      // The message must name the refused folder directly before the reason, as in "<folder>/dev
      // belongs to another account".
      EXPECT_NE(seen.problem.find(c.refused + " " + c.problem), std::string::npos) << seen.problem;
      EXPECT_TRUE(seen.devices.empty()) << seen.devices;
      if (c.refused == folder) {
        EXPECT_TRUE(seen.folder.empty()) << seen.folder;
      }
    } else {
      EXPECT_EQ(seen.problem, "");
      EXPECT_EQ(seen.folder, folder + "/");
      EXPECT_EQ(seen.devices, folder + "/dev/");
      EXPECT_EQ(Mode(folder), 0700);
      EXPECT_EQ(Mode(folder + "/dev"), 0700);
    }
  }
  clear();
}

}  // namespace
