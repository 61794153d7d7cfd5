#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <thread>
#include <vector>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "tools/common/LineIO.h"

using toolio::LineReader;

namespace {

struct Pipe {
  int fd[2];
  Pipe() { EXPECT_EQ(pipe(fd), 0); }
  ~Pipe() {
    close(fd[0]);
    if (fd[1] >= 0) close(fd[1]);
  }
  void write(const std::string& s) { ASSERT_EQ(::write(fd[1], s.data(), s.size()), (ssize_t)s.size()); }
  void closeWrite() { close(fd[1]), fd[1] = -1; }
};

}  // namespace

TEST(LineIO, ReadsLinesAtCrOrLfWithoutReadingAhead) {
  Pipe p;
  p.write("one\r\ntwo\rthree\n\nfour\r\rrest of input");
  LineReader reader(p.fd[0]);
  EXPECT_EQ(reader.next(), "one");
  EXPECT_EQ(reader.next(), "two");
  EXPECT_EQ(reader.next(), "three");
  EXPECT_EQ(reader.next(), "") << "LF LF is an empty line";
  EXPECT_EQ(reader.next(), "four");
  EXPECT_EQ(reader.next(), "") << "CR CR is an empty line";
  // Whatever follows the line just read is still in the pipe for the next reader.
  char buf[64];
  ssize_t n = read(p.fd[0], buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n > 0 ? n : 0), "rest of input");
}

// A terminal's answers are read a line at a time where its line discipline
// hands out one line a read (canonical mode), else a byte at a time; either
// way what follows the line stays on the terminal for the next reader.
TEST(LineIO, OnATerminalNothingPastTheLineLeavesIt) {
  for (bool canonical : {true, false}) {
    SCOPED_TRACE(canonical ? "canonical" : "raw");
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios mode{};
    ASSERT_EQ(tcgetattr(slave, &mode), 0);
    mode.c_lflag &= ~(ECHO | ECHONL);
    if (!canonical) cfmakeraw(&mode);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &mode), 0);
    const std::string typed = "first answer\nsecond\nrest\n";
    ASSERT_EQ(write(master, typed.data(), typed.size()), ssize_t(typed.size()));
    LineReader reader(slave);
    EXPECT_EQ(reader.next(), "first answer");
    EXPECT_EQ(reader.next(), "second");
    char buf[64];
    ssize_t n = read(slave, buf, sizeof buf);
    EXPECT_EQ(std::string(buf, n > 0 ? n : 0), "rest\n");
    close(master);
    close(slave);
  }
}

TEST(LineIO, LastLineWithoutLineEndAndEndOfInput) {
  Pipe p;
  p.write("a\nlast");
  p.closeWrite();
  LineReader reader(p.fd[0]);
  EXPECT_EQ(reader.next(), "a");
  EXPECT_EQ(reader.next(), "last");
  EXPECT_EQ(reader.next(), std::nullopt);
  EXPECT_EQ(reader.next(), std::nullopt);
}

TEST(LineIO, InterruptCharacterEndsTheProcess) {
  Pipe p;
  pid_t child = fork();
  if (child == 0) {
    LineReader reader(p.fd[0]);
    while (reader.next()) {
    }
    _exit(0);
  }
  p.write("line\nmore\x03never\n");
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGINT);
}

// A line longer than the limit is reported with its length and dropped,
// without ever being held whole; the line after it is read as usual and
// nothing past it leaves the pipe.
TEST(LineIO, DropsAndReportsLinesLongerThanTheLimit) {
  Pipe p;
  const std::string longest(toolio::kMaxLineBytes, 'a');
  std::thread writer([&] {
    p.write(longest + "\n" + std::string(toolio::kMaxLineBytes + 1, 'b') + "\r\nnext\n" + std::string(1 << 20, 'c') +
            "\rlast\nrest");
  });
  std::vector<uint64_t> dropped;
  LineReader reader(p.fd[0], [&](uint64_t bytes) { dropped.push_back(bytes); });
  EXPECT_EQ(reader.next(), longest) << "a line of the limit's length is kept";
  EXPECT_EQ(reader.next(), "next");
  EXPECT_EQ(reader.next(), "last");
  writer.join();
  EXPECT_EQ(dropped, (std::vector<uint64_t>{toolio::kMaxLineBytes + 1, 1u << 20}));
  char buf[64];
  ssize_t n = read(p.fd[0], buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n > 0 ? n : 0), "rest");

  // An over-long last line without a line end is dropped too.
  Pipe q;
  std::thread tail([&] {
    q.write(std::string(toolio::kMaxLineBytes + 10, 'd'));
    q.closeWrite();
  });
  LineReader end(q.fd[0], [&](uint64_t bytes) { dropped.push_back(bytes); });
  EXPECT_EQ(end.next(), std::nullopt);
  tail.join();
  EXPECT_EQ(dropped.back(), toolio::kMaxLineBytes + 10);
}

TEST(LineIO, WritesWholeLines) {
  Pipe p;
  ASSERT_TRUE(toolio::WriteLine("VDB,blockSize,4096", p.fd[1]));
  ASSERT_TRUE(toolio::WriteLine("", p.fd[1]));
  char buf[64];
  ssize_t n = read(p.fd[0], buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n), "VDB,blockSize,4096\n\n");
}
