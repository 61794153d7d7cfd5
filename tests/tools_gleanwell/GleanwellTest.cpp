/*
 * Runs the extraction tool as a child process, talks to it line by line and compares the files it
 * fills with the same ranges of the source. The tool asks with the prompts "#,0" to "#,4" for the
 * next action, the source, the block size, the output file and the range. Progress and errors of a
 * copy are printed after the range is answered, so a test must read on to the following "#,0", or
 * to the end of the output, before it looks at the result. Dialog does this reading and keeps the
 * lines that are not prompts.
 */
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "tests/support/ToolProcess.h"
#include "tools/common/OutputFile.h"

namespace fs = std::filesystem;
using tooltest::Session;
using tooltest::Sh;
using tooltest::TempDir;
using tooltest::ToolPath;

namespace {

// The same seed gives the same bytes on each run, and random contents make a copy from a wrong
// offset show up as a difference.
std::string randomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// A file that cannot be opened reads as empty, so an empty result does not prove that the file
// exists.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& data) { std::ofstream(path, std::ios::binary) << data; }

// The answer that names an output file as the salvage makes it: its path and
// the identity of what lies there now (none: an identity no file has).
std::string made(const std::string& path) {
  // The identity is taken at the moment of the call, so the file must be in place by then and stay
  // the same one until the tool opens it. The fallback still gives a complete answer for a missing
  // path.
  return toolio::OutputFileAnswer(path, toolio::FileIdentityAt(path).value_or(toolio::FileIdentity{0, 0, 1}));
}

// Answers prompts in order; collects the other lines the tool printed on the way.
struct Dialog {
  explicit Dialog(Session& session) : tool(session) {}
  // Held by reference: the session must outlive the dialog.
  Session& tool;
  // Never cleared between files, so tests look at back() for the latest message.
  std::vector<std::string> other;
  // The sum over all files of the session, since each progress line carries an increment.
  uint64_t progressBytes = 0;

  // Reads up to the next prompt line (one beginning "#," and a digit 0-4 alone).
  std::string nextPrompt() {
    while (auto l = tool.line()) {
      // The length tells a prompt from the other "#," lines: "#,0" has three characters,
      // "#,5,8192" has eight.
      if (l->size() == 3 && l->rfind("#,", 0) == 0 && (*l)[2] >= '0' && (*l)[2] <= '4') return *l;
      // Skips the four characters "#,5,", so "#,5,8192" adds 8192. The line is also kept in other,
      // which is therefore not empty after a copy that reported progress.
      if (l->rfind("#,5,", 0) == 0) progressBytes += std::stoull(l->substr(4));
      other.push_back(*l);
    }
    return "(end)";
  }
  void answer(const std::string& prompt, const std::string& text) {
    // A wrong prompt is recorded but the text is sent all the same, so one prompt out of step
    // brings further failures after it. Lines printed before the prompt are collected first.
    EXPECT_EQ(nextPrompt(), prompt);
    tool.sendLine(text);
  }
  // One whole file: the prompts it expects, in order.
  void file(const std::string& next, const std::string& source, const std::string& block, const std::string& out,
            uint64_t start, uint64_t length) {
    // "1" names a new source and brings the prompt "#,1"; "2" stays with the current source and
    // skips it. The method returns once the range is sent, without waiting for the copy.
    answer("#,0", next);
    if (next == "1") answer("#,1", source);
    answer("#,2", block);
    answer("#,3", made(out));
    answer("#,4", std::to_string(start) + "," + std::to_string(length));
  }
};

// The tool acting for the test's own user, also when the test runs under sudo:
// the output files the test creates are that user's.
const std::vector<std::string> kAsTestUser = {"SUDO_UID="};

Session gleanwell(Session::Mode mode = Session::Mode::Pipes, std::vector<std::string> env = kAsTestUser) {
  return Session(ToolPath("Gleanwell"), {}, mode, env);
}

// Output files have to exist and be empty before the tool is told of them; it does not create
// them.
std::string emptyFile(const TempDir& dir, const std::string& name) {
  writeFile(dir / name, "");
  return dir / name;
}

}  // namespace

TEST(Gleanwell, CopiesEachRangeIntoItsFileOnATerminal) {
  TempDir dir;
  const std::string a = randomBytes(5 << 20, 1), b = randomBytes(300000, 2);
  writeFile(dir / "diskA", a);
  writeFile(dir / "diskB", b);
  chmod((dir / "diskA").c_str(), 0444);

  Session tool = gleanwell(Session::Mode::Terminal);
  Dialog d(tool);
  struct Range {
    std::string next, source, block, out;
    uint64_t start, length;
  };
  // All ranges go through one session, so sources change and return between files. The second
  // starts 1671 bytes into block 301 of 4096 bytes; the third and fourth end exactly at the last
  // byte of their disks. Rows with "2" have no source, as file() does not send one.
  const Range ranges[] = {
      {"1", dir / "diskA", "4096", emptyFile(dir, "File1.jpg"), 4096, 8192},          // aligned
      {"2", "", "4096", emptyFile(dir, "File2.jpg"), 1234567, 2500000},               // unaligned, over chunks
      {"2", "", "512", emptyFile(dir, "File3.none"), (5 << 20) - 100, 100},           // up to the very end
      {"1", dir / "diskB", "garbage", emptyFile(dir, "File4.png"), 7, 299993},        // new source, default block
      {"1", dir / "diskA", "65536", emptyFile(dir, "File 5, with comma.pdf"), 0, 1},  // back, one byte
      {"2", "", "4096", emptyFile(dir, "File6.txt"), 100, 0},                         // empty range
      {"2", "", "4096", emptyFile(dir, " File7.txt "), 10, 20},                       // blanks in the name
  };
  uint64_t total = 0;
  for (const auto& p : ranges) {
    d.file(p.next, p.source, p.block, p.out, p.start, p.length);
    total += p.length;
  }
  // The "#,0" awaited here comes after the last copy, so its progress lines are in before the
  // totals are compared.
  d.answer("#,0", "0");
  EXPECT_EQ(d.nextPrompt(), "(end)");
  auto status = tool.wait();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_TRUE(d.other.size() >= 1);
  for (const auto& l : d.other) EXPECT_EQ(l.rfind("#,5,", 0), 0u) << "only progress lines: " << l;
  // Here 2808306 bytes: the empty range adds nothing.
  EXPECT_EQ(d.progressBytes, total);

  // Runs parallel to ranges, with "2" rows repeating the source before them; a new row there needs
  // an entry here.
  const std::string* sources[] = {&a, &a, &a, &b, &a, &a, &a};
  for (size_t i = 0; i < std::size(ranges); ++i) {
    SCOPED_TRACE(ranges[i].out);
    EXPECT_TRUE(readFile(ranges[i].out) == sources[i]->substr(ranges[i].start, ranges[i].length));
  }
  EXPECT_TRUE(readFile(dir / "diskA") == a) << "the source is untouched";
}

TEST(Gleanwell, RefusesOutputPathsThatAreNotEmptyRegularFiles) {
  TempDir dir;
  writeFile(dir / "disk", randomBytes(65536, 3));
  writeFile(dir / "victim", "");
  writeFile(dir / "full", "keep me");
  // The target is itself an empty regular file, so the link is the sole reason to refuse it.
  fs::create_symlink(dir / "victim", dir / "link");
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  fs::create_directory(dir / "folder");
  // Opening a FIFO for writing normally blocks until it has a reader, and this one has none.
  mkfifo((dir / "fifo").c_str(), 0600);
  writeFile(dir / "linked", "");
  // Both names now share one file with a link count of two, so writing to one would change the
  // other.
  fs::create_hard_link(dir / "linked", dir / "linked2");
  fs::create_directory(dir / "real");
  writeFile(dir / "real/inside", "");
  fs::create_directory_symlink(dir / "real", dir / "linkedFolder");

  struct Case {
    std::string path, reason;
  };
  // The path with ".." leads to the real file, but through the linked folder. Shortening it as
  // text would drop the link from view, so the refusal has to come from walking the path as given.
  const Case cases[] = {
      {dir / "link", "is a symbolic link"},
      {dir / "dangling", "is a symbolic link"},
      {dir / "full", "is not empty"},
      {dir / "folder", "is not a regular file"},
      {dir / "fifo", "is not a regular file"},
      {"/dev/null", "is not a regular file"},
      {dir / "missing", "No such file or directory"},
      {dir / "linked", "has more than one link"},
      {dir / "linkedFolder/inside", "has a symbolic link in its path"},
      {dir / "linkedFolder/../real/inside", "has a symbolic link in its path"},
      {dir / "real/inside/", "is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Session tool = gleanwell();
    Dialog d(tool);
    // A refused path does not cut the dialog short: the range is still asked for, so file() runs
    // to its end.
    d.file("1", dir / "disk", "512", c.path, 0, 4096);
    EXPECT_EQ(d.nextPrompt(), "#,0") << "the tool goes on with the next file";
    ASSERT_FALSE(d.other.empty());
    EXPECT_EQ(d.other.back(), "#,E,OutputRefused," + c.path + ": " + c.reason);
    // The "#,0" was already read above, so this is sent directly; answer() would wait for another
    // one. Choosing "2" also shows that the source outlives the refusal.
    tool.sendLine("2");
    d.answer("#,2", "512");
    d.answer("#,3", made(emptyFile(dir, "good")));
    d.answer("#,4", "0,10");
    EXPECT_EQ(d.nextPrompt(), "#,0");
    EXPECT_EQ(readFile(dir / "good").size(), 10u) << "a good file after a refused one is copied";
    fs::remove(dir / "good");
    tool.sendLine("0");
    EXPECT_TRUE(tool.wait());
  }
  EXPECT_EQ(readFile(dir / "victim"), "") << "nothing written through a link";
  EXPECT_EQ(readFile(dir / "full"), "keep me");
  EXPECT_FALSE(fs::exists(dir / "missing")) << "never created";
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  EXPECT_EQ(readFile(dir / "linked"), "");
  EXPECT_TRUE(readFile(dir / "real/inside").empty()) << "nothing written through a linked folder";
}

// Run under sudo the tool writes only to files of the user who ran sudo;
// otherwise only to files of the user it runs as.
TEST(Gleanwell, WritesOnlyIntoFilesOfTheInvokingUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  TempDir dir;
  writeFile(dir / "disk", randomBytes(4096, 7));
  // As root, chown takes a number without an account behind it; it has to differ from the 0 and
  // 1000 refused below.
  const uid_t other = 54321;
  const std::string path = emptyFile(dir, "others");
  ASSERT_EQ(chown(path.c_str(), other, other), 0);

  struct Case {
    std::vector<std::string> env;
    std::string refusal;  // empty: copied
  };
  // The cases share one output file, and the copied one must stay last: it leaves 100 bytes there,
  // and a file that is not empty is refused for that reason.
  const Case cases[] = {
      {{"SUDO_UID="}, path + ": is not owned by user 0"},
      {{"SUDO_UID=1000"}, path + ": is not owned by user 1000"},
      {{"SUDO_UID=" + std::to_string(other)}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env[0]);
    Session tool = gleanwell(Session::Mode::Pipes, c.env);
    Dialog d(tool);
    d.file("1", dir / "disk", "512", path, 0, 100);
    d.answer("#,0", "0");
    tool.wait();
    if (c.refusal.empty()) {
      EXPECT_TRUE(d.other.empty() || d.other.back().rfind("#,5,", 0) == 0) << d.other.back();
      EXPECT_EQ(readFile(path).size(), 100u);
    } else {
      ASSERT_FALSE(d.other.empty());
      EXPECT_EQ(d.other.back(), "#,E,OutputRefused," + c.refusal);
      EXPECT_TRUE(readFile(path).empty());
    }
  }
}

// Only a regular file or a block device is a source; anything else, a source
// that is gone and a block device without its medium end the tool, found
// before anything is read: neither a FIFO nor an endless character device
// makes the tool wait, and a folder gives no zero-filled copy.
TEST(Gleanwell, ASourceThatCannotBeReadEndsTheTool) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  mkfifo((dir / "fifo").c_str(), 0600);
  struct Case {
    std::string source, fatal;
  } cases[] = {
      {dir / "folder", "cannot open " + (dir / "folder") + ": is not a regular file or a block device"},
      {dir / "fifo", "cannot open " + (dir / "fifo") + ": is not a regular file or a block device"},
      {"/dev/zero", "cannot open /dev/zero: is not a regular file or a block device"},
      {dir / "absent", "cannot open " + (dir / "absent") + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string out = emptyFile(dir, "out");
    Session tool = gleanwell();
    Dialog d(tool);
    d.file("1", c.source, "512", out, 0, 8192);
    EXPECT_EQ(d.nextPrompt(), "(end)");
    // The whole list is compared, so a progress or bad block line would fail the test too.
    EXPECT_EQ(d.other, (std::vector<std::string>{"FATALDISKERROR:" + c.fatal, "#,E,SourceLost"}));
    EXPECT_TRUE(readFile(out).empty());
    auto status = tool.wait();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
    fs::remove(out);
  }
}

// The file at the path must be the one the salvage made: a path that leads
// to another file now (a mount gone from along it, a file put in its place)
// is refused, and an answer without the identity too.
TEST(Gleanwell, WritesOnlyIntoTheVeryFileItWasToldOf) {
  TempDir dir;
  writeFile(dir / "disk", randomBytes(4096, 9));
  const std::string replaced = emptyFile(dir, "replaced");
  // Must be built before the rename, while the path still leads to the first file.
  const std::string answer = made(replaced);
  // Both files exist at the same time, so their inode numbers differ; a file deleted and made
  // again could get the old number back. Path and emptiness stay the same, leaving the identity as
  // the only difference.
  fs::rename(emptyFile(dir, "other"), replaced);
  const std::string bare = emptyFile(dir, "bare");
  for (const auto& [given, refusal] : {std::pair{answer, replaced + ": is not the file that was made for it"},
                                       std::pair{bare, bare + ": names no file made for it"}}) {
    Session tool = gleanwell();
    Dialog d(tool);
    d.answer("#,0", "1");
    d.answer("#,1", dir / "disk");
    d.answer("#,2", "512");
    d.answer("#,3", given);
    d.answer("#,4", "0,100");
    EXPECT_EQ(d.nextPrompt(), "#,0");
    EXPECT_EQ(d.other, (std::vector<std::string>{"#,E,OutputRefused," + refusal}));
    tool.sendLine("0");
    EXPECT_TRUE(tool.wait());
  }
  EXPECT_TRUE(readFile(replaced).empty());
  EXPECT_TRUE(readFile(bare).empty());
}

TEST(Gleanwell, AShortSourceIsFatalForThatFileOnly) {
  TempDir dir;
  const std::string disk = randomBytes(10000, 4);
  writeFile(dir / "disk", disk);
  Session tool = gleanwell();
  Dialog d(tool);

  d.answer("#,0", "1");
  d.answer("#,1", dir / "disk");
  d.answer("#,2", "512");
  d.answer("#,3", made(emptyFile(dir, "o2")));
  // The range would end at 14000 in a source of 10000 bytes, so 1000 bytes exist to be copied.
  d.answer("#,4", "9000,5000");
  EXPECT_EQ(d.nextPrompt(), "#,0");
  ASSERT_FALSE(d.other.empty());
  EXPECT_EQ(d.other.back().rfind("FATALDISKERROR:", 0), 0u) << d.other.back();
  EXPECT_TRUE(readFile(dir / "o2") == disk.substr(9000)) << "what exists is copied";
  EXPECT_EQ(d.progressBytes, 1000u);

  tool.sendLine("2");
  d.answer("#,2", "512");
  d.answer("#,3", made(emptyFile(dir, "o3")));
  d.answer("#,4", "not,numbers");
  EXPECT_EQ(d.nextPrompt(), "#,0");
  EXPECT_EQ(d.other.back(), "#,E,BadRange,not,numbers");
  // The tool is waiting at "#,0" here, with no file half answered.
  tool.closeInput();
  auto status = tool.wait();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "end of input ends the tool";
}

TEST(Gleanwell, FullOutputDiskEndsTheTool) {
  TempDir dir;
  fs::create_directories(dir / "small");
  if (mount("lq-test", (dir / "small").c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
  // Declared after dir, so it is destroyed first and the mount is gone before the folder is
  // removed, also when an assertion leaves the test early. MNT_DETACH works even while a file
  // there is open.
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{dir / "small"};

  // Lies outside the small mount, so the 1 MiB there is left to the output, which would need 3
  // MiB.
  writeFile(dir / "disk", randomBytes(3 << 20, 5));
  Session tool = gleanwell();
  Dialog d(tool);
  d.file("1", dir / "disk", "4096", emptyFile(dir, "small/File1.bin"), 0, 3 << 20);
  EXPECT_EQ(d.nextPrompt(), "(end)");
  ASSERT_FALSE(d.other.empty());
  EXPECT_EQ(d.other.back(), "#,E,DiskFull");
  auto status = tool.wait();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0);
  EXPECT_LE(d.progressBytes, 1u << 20);
  EXPECT_EQ(d.progressBytes, fs::file_size(dir / "small/File1.bin")) << "progress counts what was written";
}

TEST(Gleanwell, InterruptCharacterStopsTheTool) {
  for (auto mode : {Session::Mode::Terminal, Session::Mode::Pipes}) {
    SCOPED_TRACE(mode == Session::Mode::Terminal ? "terminal" : "pipe");
    Session tool = gleanwell(mode);
    // Waiting for the first prompt makes sure the tool is running and reading before the character
    // arrives.
    EXPECT_EQ(tool.line(), "#,0");
    // No newline follows, so the tool must not wait for a whole line. In a pipe this is a plain
    // byte that no terminal turns into a signal, yet the tool has to end by SIGINT there as well.
    tool.send("\x03");
    auto status = tool.wait();
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGINT);
  }
}

TEST(Gleanwell, CopiesFromAReadOnlyLoopDevice) {
  TempDir dir;
  const std::string disk = randomBytes(4 << 20, 6);
  writeFile(dir / "disk.img", disk);
  std::string loop = Sh("losetup --find --show --read-only " + (dir / "disk.img") + " 2>/dev/null");
  while (!loop.empty() && loop.back() == '\n') loop.pop_back();
  if (loop.empty()) GTEST_SKIP() << "no loop device could be attached";
  {
    // The tool has to be gone before the device is detached, since a loop device still open stays
    // attached until its last close.
    Session tool = gleanwell();
    Dialog d(tool);
    // Both ends of the range lie 49 bytes past a 512-byte sector boundary, so the first and last
    // sectors are copied in part.
    d.file("1", loop, "4096", emptyFile(dir, "out"), 777777, 1 << 20);
    d.answer("#,0", "0");
    tool.wait();
  }
  std::system(("losetup -d " + loop).c_str());
  EXPECT_TRUE(readFile(dir / "out") == disk.substr(777777, 1 << 20));
}

// An answer longer than any path or number is reported and dropped; the tool
// takes the next line as the answer to the same prompt.
TEST(Gleanwell, DropsOverLongAnswers) {
  TempDir dir;
  const std::string disk = randomBytes(4096, 8);
  writeFile(dir / "disk", disk);
  Session tool = gleanwell();
  Dialog d(tool);
  d.answer("#,0", "1");
  d.answer("#,1", dir / "disk");
  d.answer("#,2", "512");
  d.answer("#,3", std::string(1 << 20, 'x'));
  // Sent without waiting, because the tool does not print "#,3" a second time.
  tool.sendLine(made(emptyFile(dir, "out")));
  d.answer("#,4", "100,10");
  EXPECT_EQ(d.nextPrompt(), "#,0");
  // The first line, not the last, since progress lines of the copy may follow it.
  EXPECT_EQ(d.other.front(),
            "#,E,LineTooLong,an input line of 1048576 bytes was dropped (lines are limited to 65536 bytes)");
  EXPECT_TRUE(readFile(dir / "out") == disk.substr(100, 10));
  tool.sendLine("0");
  EXPECT_TRUE(tool.wait());
}
