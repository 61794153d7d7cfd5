#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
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

TEST(LineIO, WritesWholeLines) {
  Pipe p;
  ASSERT_TRUE(toolio::WriteLine("VDB,blockSize,4096", p.fd[1]));
  ASSERT_TRUE(toolio::WriteLine("", p.fd[1]));
  char buf[64];
  ssize_t n = read(p.fd[0], buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n), "VDB,blockSize,4096\n\n");
}
