#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/StringRoutines.h"

using gKestrelmoorGlobals1::Str_EscapeChars;

namespace {

// Runs `bash -c script` and returns what it printed on standard output.
std::string RunBash(const std::string& script) {
  int out[2];
  if (pipe(out) != 0) return "<pipe failed>";
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execl("/bin/bash", "bash", "-c", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string result;
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) result.append(buffer, n);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return result;
}

}  // namespace

TEST(EscapeChars, Examples) {
  EXPECT_EQ(Str_EscapeChars("/a b").bytes(), "$'/\\141\\40\\142'");
  EXPECT_EQ(Str_EscapeChars("/").bytes(), "$'/'");
  EXPECT_EQ(Str_EscapeChars("").bytes(), "$''");
  EXPECT_EQ(Str_EscapeChars(String::FromBytes(std::string("\x00\xFF", 2))).bytes(), "$'\\0\\377'");
}

TEST(EscapeChars, BashReadsBackEveryByte) {
  if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no /bin/bash here";
  // Each byte from 1 to 255 alone, one printf each, NUL-separated.
  std::string script, expected;
  for (int b = 1; b < 256; ++b) {
    script +=
        "printf '%s\\0' " + Str_EscapeChars(String::FromBytes(std::string(1, static_cast<char>(b)))).bytes() + ";";
    expected += static_cast<char>(b);
    expected += '\0';
  }
  EXPECT_EQ(RunBash(script), expected);

  // All of them in one word, and texts where digits, quotes and expansions
  // follow each other: bash must see one word with exactly these bytes.
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  const std::vector<std::string> texts = {
      all,
      "/Volumes/My Disk/it's \"here\"/$(rm -rf x)`id`;*?[a]{b,c}~\\n\\0017",
      "/a/\x01"
      "1/\x7F"
      "7/\xC3\xA9t\xC3\xA9/12345",
      "-n",
      " leading and trailing ",
  };
  for (const std::string& text : texts) {
    const std::string word = Str_EscapeChars(String::FromBytes(text)).bytes();
    EXPECT_EQ(RunBash("printf %s " + word), text) << word;
    // One word: a second argument would print after a '|'.
    EXPECT_EQ(RunBash("set -- " + word + "; printf '%s|' \"$#\""), "1|") << word;
  }
}
