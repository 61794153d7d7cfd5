/*
 * Checks how identifiers of a file format are learned from examples, from single calls up to a
 * full scan of a disk image. Helper functions build byte vectors whose shared runs and end markers
 * are known in advance, from fixed seeds, so a repeated run sees the same data. The Learner tests
 * call the learning functions directly and compare with planted values or with a slow reference
 * search. The Sigsmith tests write examples to a temporary directory, name them on the tool's
 * input and read back its comma-separated lines. Two of them go on to seal the learned identifiers
 * in a ledger file and look for fresh files with it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include <sys/stat.h>

#include "base/Text.h"
#include "tests/support/ToolProcess.h"
#include "tools/common/CustomFormat.h"
#include "tools/common/Sigledger.h"
#include "tools/sigsmith/Learner.h"

namespace fs = std::filesystem;
using tooltest::RunTool;
using tooltest::TempDir;
using tooltest::ToolPath;

namespace sig {
// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads must stay in the
// namespace of the types they print. In the unnamed namespace below, failures would not show
// offsets and hex.
void PrintTo(const StartIdentifier& id, std::ostream* os) {
  *os << "{" << id.offset << ", " << HexFromBytes(id.bytes) << "}";
}
void PrintTo(const EndIdentifier& id, std::ostream* os) {
  *os << "{extra " << id.extra << ", " << HexFromBytes(id.bytes) << "}";
}
}  // namespace sig

namespace {

using Bytes = std::vector<uint8_t>;

// A literal passed here ends at its first zero byte, so zero fields are added as Bytes(n, 0)
// instead.
Bytes text(std::string_view s) { return {s.begin(), s.end()}; }

// The generator is taken by reference so that successive calls continue one sequence. A copy would
// give the same bytes each time.
Bytes randomBytes(size_t n, std::mt19937& rng) {
  Bytes b(n);
  for (auto& c : b) c = static_cast<uint8_t>(rng());
  return b;
}

// The initializer list holds copies of the parts, so a caller may assign the result to one of
// them, as in f = join({f, ...}).
Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Examples of a made-up format: magic at 0, a 4-byte tag at 16, a zero field,
// a random body, the end marker and two random bytes after it.
std::vector<Bytes> madeUpFormat(int count, uint32_t seed) {
  // The draws happen in a fixed order (body length, body, the 10 header bytes, the 2 last bytes)
  // because braced lists are evaluated left to right. Changing that order changes every example
  // for a given seed.
  std::mt19937 rng(seed);
  std::vector<Bytes> files;
  for (int i = 0; i < count; ++i) {
    Bytes body = randomBytes(300 + rng() % 60000, rng);
    // Offsets add up as 6 + 10 = 16 for the tag, 20 to 27 for the zeros and 28 for the body. With
    // the shortest body of 300 bytes a file has 28 + 300 + 7 + 2 = 337 bytes.
    files.push_back(join({text("LQFMT\x01"), randomBytes(10, rng), text("CFG7"), Bytes(8, 0), body, text("ENDMARK"),
                          randomBytes(2, rng)}));
  }
  return files;
}

// Size and bytes are separate because an example may hold only the beginning of its file. Here
// both describe the whole file.
learn::Example asExample(const Bytes& b) { return {b.size(), b}; }

std::vector<learn::Example> examplesOf(const std::vector<Bytes>& files) {
  std::vector<learn::Example> out;
  for (const auto& f : files) out.push_back(asExample(f));
  return out;
}

const uint64_t kBound = sig::kDefaultBoundKB * 1024;

}  // namespace

TEST(Learner, StartIdentifiersAreTheRunsEveryExampleShares) {
  auto examples = examplesOf(madeUpFormat(10, 1));
  auto starts = learn::LearnStarts(examples);
  ASSERT_EQ(starts.size(), 2u) << "the zero field is left out while better runs exist";
  EXPECT_EQ(starts[0], (sig::StartIdentifier{0, text("LQFMT\x01")}));
  // Tag and zeros touch, so they form one run of 4 + 8 = 12 bytes. Only a run made of nothing but
  // zeros is left out.
  EXPECT_EQ(starts[1], (sig::StartIdentifier{16, join({text("CFG7"), Bytes(8, 0)})})) << "the zeros after the tag too";

  struct Case {
    const char* what;
    std::vector<Bytes> files;
    std::vector<sig::StartIdentifier> want;
  };
  std::mt19937 rng(2);
  auto r = [&](size_t n) { return randomBytes(n, rng); };
  // The long header shares 26 letters and is expected back as its first 16, A to P. In the last
  // case the shorter file has just 10 bytes, so the run at 8 ends exactly where that file does.
  const Case cases[] = {
      {"only zero runs in common: they are used",
       {join({r(4), Bytes(6, 0), r(300)}), join({r(4), Bytes(6, 0), r(300)})},
       {{4, Bytes(6, 0)}}},
      {"a long common header is cut",
       {join({text("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), r(300)}), join({text("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), r(300)})},
       {{0, text("ABCDEFGHIJKLMNOP")}}},
      {"single common bytes are not identifiers", {join({text("A"), r(300)}), join({text("A"), r(300)})}, {}},
      {"runs past the shortest head are not used",
       {join({r(8), text("XY")}), join({r(8), text("XY"), r(300)})},
       {{8, text("XY")}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto got = learn::LearnStarts(examplesOf(c.files));
    // Random bytes of two files agree by chance now and then; look only at
    // the planted runs.
    std::erase_if(got, [&](const sig::StartIdentifier& id) {
      // An identifier is kept if its offset is a wanted one. Its bytes still go through the full
      // comparison below, so a planted run with a wrong length fails.
      return std::none_of(c.want.begin(), c.want.end(), [&](const auto& w) { return w.offset == id.offset; });
    });
    EXPECT_EQ(got, c.want);
  }

  // More than four runs: the first stays, then the most distinctive, in offset order.
  //                 0 2 3 5 6   10 11   16 17 19 20
  const Bytes head = text("MZ_ab_cdef_ghijk_lm_nopqrs_");
  std::vector<Bytes> many;
  for (int i = 0; i < 3; ++i) {
    Bytes f = head;
    // Each underscore is overwritten with the file's number, so the files differ there and the
    // head splits into six shared runs, at 0, 3, 6, 11, 17 and 20. The filler after the head
    // differs per file too and adds no run.
    for (size_t at : {2, 5, 10, 16, 19, 26}) f[at] = static_cast<uint8_t>(i);
    f.insert(f.end(), 300, static_cast<uint8_t>(0x55 + i));
    many.push_back(f);
  }
  auto picked = learn::LearnStarts(examplesOf(many));
  std::vector<int32_t> offsets;
  for (auto& p : picked) offsets.push_back(p.offset);
  // The run at 0 has only two bytes but stays as the first one. The other places go to the longest
  // runs, "cdef" at 6, "ghijk" at 11 and "nopqrs" at 20, while "ab" at 3 and "lm" at 17 drop out.
  EXPECT_EQ(offsets, (std::vector<int32_t>{0, 6, 11, 20}));
}

TEST(Learner, EndIdentifierGivesBackEveryExactLength) {
  auto files = madeUpFormat(10, 3);
  auto examples = examplesOf(files);
  auto starts = learn::LearnStarts(examples);
  auto end = learn::LearnEnd(examples, starts, kBound);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->extra, 2);
  std::string marker(end->bytes.begin(), end->bytes.end());
  // Any tail of ENDMARK is accepted, since a short marker may already find every end. A learned
  // "RK", for example, is compared with substr(7 - 2), which is "RK".
  EXPECT_EQ(std::string("ENDMARK").substr(7 - marker.size()), marker);
  // The expected result is the full file length, so the two bytes after the marker must be counted
  // in.
  for (const auto& f : files) EXPECT_EQ(sig::FindEnd({*end}, f, sig::EndSearchFrom(starts), kBound), f.size());

  // The last bytes also occur inside the body: the marker grows until only the
  // one at the end is found first.
  std::mt19937 rng(4);
  std::vector<Bytes> tricky;
  for (int i = 0; i < 5; ++i)
    tricky.push_back(join({text("HEAD"), Bytes(40, 'x'), text("ZEND"), Bytes(40, 'y'), text("QEND")}));
  // Changes one filler byte so that the five examples are not all identical.
  tricky[1][6] = 'w';
  auto trickyEnd = learn::LearnEnd(examplesOf(tricky), {{0, text("HEAD")}}, kBound);
  ASSERT_TRUE(trickyEnd);
  // "ND" and "END" first occur in "ZEND" and would end the file at 48. "QEND" occurs only at 88,
  // which gives the true length of 92.
  EXPECT_EQ(*trickyEnd, (sig::EndIdentifier{0, text("QEND")}));

  struct Case {
    const char* what;
    std::vector<Bytes> files;
    uint64_t bound;
  };
  // No marker may be learned from these. In the first case an extra of 1 puts 'D' before the cut
  // in one file and '1' in the other. In the last, the earlier END leaves 53 bytes after it in one
  // file and 63 in the other, so no single extra fits that one either.
  const Case none[] = {
      {"different amounts after the marker",
       {join({text("HD"), randomBytes(99, rng), text("END"), text("1")}),
        join({text("HD"), randomBytes(99, rng), text("END"), text("12")})},
       kBound},
      {"an example longer than the bound",
       {join({text("HD"), randomBytes(5000, rng), text("END")}), join({text("HD"), randomBytes(99, rng), text("END")})},
       4096},
      {"the marker always occurs earlier, at varying places",
       {join({text("HD"), randomBytes(10, rng), text("END"), randomBytes(50, rng), text("END")}),
        join({text("HD"), randomBytes(20, rng), text("END"), randomBytes(60, rng), text("END")})},
       kBound},
  };
  for (const auto& c : none) {
    SCOPED_TRACE(c.what);
    auto ex = examplesOf(c.files);
    // Only the bytes are cut. The size stays 5005, above the bound of 4096, so the learner sees an
    // example whose end it does not have.
    if (c.bound < kBound) ex[0].bytes.resize(512);  // as ReadExample keeps a file past the bound
    auto got = learn::LearnEnd(ex, {{0, text("HD")}}, c.bound);
    // The streamed text is evaluated only when the expectation fails, that is when got holds a
    // value, so got may be dereferenced here.
    EXPECT_FALSE(got) << sig::HexFromBytes(got->bytes) << " extra " << got->extra;
  }
}

namespace {

// The end marker by its definition: every extra in turn, every marker length
// in turn, each tried on every example with the scanner's own end rule.
std::optional<sig::EndIdentifier> EndByDefinition(const std::vector<learn::Example>& examples,
                                                  const std::vector<sig::StartIdentifier>& starts, uint64_t bound) {
  // Past this check every example is held whole, so the indexing from the end below may rely on
  // bytes.size() being equal to size.
  for (const auto& e : examples)
    if (e.size > bound || e.bytes.size() != e.size) return std::nullopt;
  const uint64_t from = sig::EndSearchFrom(starts);
  // The loop order sets the preference: the smallest extra wins, and within it the shortest
  // marker. The learner has to give the same choice, not just some marker that works.
  for (size_t extra = 0; extra <= learn::kMaxExtra; ++extra) {
    size_t common = learn::kMaxEndMarker;
    for (const auto& e : examples) {
      // Guards the unsigned subtraction on the next step. A larger extra would not fit this
      // example either, so the whole search ends.
      if (e.size < extra + from) return std::nullopt;
      common = std::min<size_t>(common, e.size - extra - from);
    }
    const Bytes& first = examples[0].bytes;
    size_t shared = 0;
    // Counts how many bytes before the cut agree in all examples, going backwards. As shared stays
    // below common, no index goes below the point where the end search starts, so a marker cannot
    // reach into the start identifiers.
    while (shared < common && std::all_of(examples.begin(), examples.end(), [&](const learn::Example& e) {
             return e.bytes[e.bytes.size() - extra - 1 - shared] == first[first.size() - extra - 1 - shared];
           }))
      ++shared;
    for (size_t length = 2; length <= shared; ++length) {
      sig::EndIdentifier id{
          static_cast<int32_t>(extra),
          {first.end() - static_cast<ptrdiff_t>(extra + length), first.end() - static_cast<ptrdiff_t>(extra)}};
      // A marker needs two different byte values. A run of one repeated value is passed over, and
      // a longer marker may still qualify.
      if (std::set<uint8_t>(id.bytes.begin(), id.bytes.end()).size() < 2) continue;
      if (std::all_of(examples.begin(), examples.end(),
                      [&](const learn::Example& e) { return sig::FindEnd({id}, e.bytes, from, bound) == e.size; }))
        return id;
    }
  }
  return std::nullopt;
}

}  // namespace

// Examples made to be hard: few byte values, shared tails of every length,
// copies of the tail's end planted earlier (in the header too, and overlapping
// the end), different amounts after the marker.
TEST(Learner, EndIdentifierIsTheOneItsDefinitionGives) {
  std::mt19937 rng(9);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  for (int round = 0; round < 400; ++round) {
    // One round in three uses all 256 byte values, the others 2 to 4. With so few values, chance
    // matches and repeated bytes are common.
    const int values = 2 + static_cast<int>(pick(3) == 0 ? 254 : pick(3));
    auto bytes = [&](size_t n) {
      Bytes b(n);
      for (auto& c : b) c = static_cast<uint8_t>('a' + rng() % values);
      return b;
    };
    const Bytes marker = bytes(pick(80)), after = bytes(pick(70));
    const bool sameAfter = pick(4) != 0;
    // "ST" is not planted in the files. The second start only varies, through its offset of 0, 8
    // or 16, where the search for the end begins.
    const std::vector<sig::StartIdentifier> starts = {{0, text("HD")}, {static_cast<int32_t>(pick(3) * 8), text("ST")}};
    std::vector<Bytes> files;
    for (size_t i = 0, count = 2 + pick(4); i < count; ++i) {
      Bytes f = join({text("HD"), bytes(pick(300))});
      if (pick(2) == 0 && !marker.empty()) {
        // The copy is a tail of the marker, from one byte up to all of it, because a tail is what
        // the learner tries first. Half of the copies are followed by the beginning of the bytes
        // after the marker, so larger extras meet early matches too.
        const size_t n = 1 + pick(marker.size());
        Bytes copy(marker.end() - static_cast<ptrdiff_t>(n), marker.end());
        if (pick(2) == 0)
          copy.insert(copy.end(), after.begin(), after.begin() + static_cast<ptrdiff_t>(pick(after.size() + 1)));
        // The position may be anything from 0, before "HD", to the end of f, where the copy
        // touches the real marker added next.
        f.insert(f.begin() + static_cast<ptrdiff_t>(pick(f.size() + 1)), copy.begin(), copy.end());
      }
      // In one round of four every file gets its own bytes after the marker, as many as the shared
      // ones would be.
      f = join({f, marker, sameAfter ? after : bytes(after.size())});
      files.push_back(f);
    }
    auto examples = examplesOf(files);
    SCOPED_TRACE("round " + std::to_string(round));
    // Two empty results compare equal, so rounds without a usable marker check that the learner
    // finds none either.
    EXPECT_EQ(learn::LearnEnd(examples, starts, kBound), EndByDefinition(examples, starts, kBound));
  }
}

// Large examples that share their last 64 bytes, one of them holding an
// earlier copy of some of those: the marker is one byte longer than the copy,
// or there is none when the copy is whole.
TEST(Learner, EndIdentifierOfLargeExamplesWithAnEarlierCopy) {
  std::mt19937 rng(12);
  const Bytes last = randomBytes(64, rng);
  for (size_t copied : {40, 64}) {
    std::vector<Bytes> files;
    // 2 + (2 MiB - 66) + 64 makes each file exactly 2 MiB, so the copy placed at 1 MiB lies well
    // before the shared tail.
    for (int i = 0; i < 10; ++i) files.push_back(join({text("HD"), randomBytes(2 * 1024 * 1024 - 66, rng), last}));
    std::copy(last.end() - static_cast<ptrdiff_t>(copied), last.end(), files[7].begin() + 1024 * 1024);
    auto got = learn::LearnEnd(examplesOf(files), {{0, text("HD")}}, kBound);
    if (copied == 64) {
      EXPECT_FALSE(got) << sig::HexFromBytes(got->bytes) << " extra " << got->extra;
    } else {
      // Any tail of up to 40 bytes is found first in the copy of files[7]. The 41st byte is
      // missing there, so 41 bytes is the shortest marker that works.
      EXPECT_EQ(got, (sig::EndIdentifier{0, Bytes(last.end() - static_cast<ptrdiff_t>(copied + 1), last.end())}));
    }
  }
}

TEST(Sigsmith, LearnsFromExamplesNamedOnItsInput) {
  TempDir dir;
  auto files = madeUpFormat(12, 5);
  std::string input;
  for (size_t i = 0; i < files.size(); ++i) {
    std::string path =
        dir / ("example " + std::to_string(i) + (i == 3 ? ".lqf " : ".lqf"));  // a name may end in a blank
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(files[i].data()), files[i].size());
    input += "-f " + path + "\r";
  }
  input += "-f " + (dir / "gone.lqf") + "\r";
  input += "//\r\n";            // the process's own line end follows the last CR
  input += "-f /etc/passwd\r";  // after the end mark: not read

  auto result = RunTool(ToolPath("Sigsmith"), {}, input);
  EXPECT_EQ(result.status, 0);
  // The fields are views into the strings of result.lines, so result must outlive them.
  std::vector<std::vector<std::string_view>> lines;
  for (const auto& l : result.lines) lines.push_back(base::Split(l, ','));
  int lastPercent = -1;
  std::vector<sig::StartIdentifier> starts;
  std::vector<sig::EndIdentifier> ends;
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto& f = lines[i];
    ASSERT_GE(f.size(), 3u) << result.lines[i];
    EXPECT_EQ(f[0], "Sigsmith");
    if (f[1] == "progress") {
      int percent = static_cast<int>(*base::ParseU64(f[2]));
      EXPECT_GE(percent, lastPercent);
      lastPercent = percent;
    } else if (f[1] == "SOFIdentifier" || f[1] == "EOFIdentifier") {
      // The fields are tool, kind, number of bytes, offset or extra, number of examples that share
      // it, and the bytes in hex. The count of 12 leaves out the file that is gone.
      ASSERT_EQ(f.size(), 6u);
      auto bytes = sig::BytesFromHex(f[5]);
      ASSERT_TRUE(bytes);
      EXPECT_EQ(*base::ParseU64(f[2]), bytes->size());
      EXPECT_EQ(f[4], "12") << "examples that share it";
      int32_t number = static_cast<int32_t>(*base::ParseI64(f[3]));
      if (f[1] == "SOFIdentifier") {
        starts.push_back({number, *bytes});
      } else {
        ends.push_back({number, *bytes});
      }
    } else {
      // Every other line must be this one, so a skip of any further file, such as the one named
      // after the end mark, fails here.
      EXPECT_EQ(result.lines[i], "Sigsmith,skipped," + (dir / "gone.lqf"));
    }
  }
  EXPECT_EQ(lastPercent, 100);
  EXPECT_EQ(result.lines.back(), "Sigsmith,progress,100");
  EXPECT_EQ(starts,
            (std::vector<sig::StartIdentifier>{{0, text("LQFMT\x01")}, {16, join({text("CFG7"), Bytes(8, 0)})}}));
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].extra, 2);

  // The identifiers travel through a custom-format record and its sealed file
  // and find a new file of the format, with its exact length, in a disk image.
  ledger::CustomFormat format;
  format.name = "Unknown";
  format.ext = "lqf";
  format.app = "Brackenmoor";
  format.starts = starts;
  format.ends = ends;
  const std::string key(32, 'k');
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is loaded.
  std::ofstream(dir / "Sigledger", std::ios::binary) << *ledger::SealLedger(ledger::RecordText(format), key);
  auto loaded = ledger::LoadLedgerFile(dir / "Sigledger", key);
  ASSERT_EQ(loaded.size(), 1u);
  const auto& custom = loaded[0];

  // Seed 99 makes a file that was not among the examples.
  Bytes fresh = madeUpFormat(1, 99)[0];
  std::mt19937 rng(6);
  Bytes disk = join({randomBytes(7777, rng), fresh, randomBytes(5000, rng)});
  const auto& anchor = custom.starts[sig::AnchorIndex(custom.starts)];
  std::vector<int64_t> found;
  for (size_t at = 0; at + anchor.bytes.size() <= disk.size(); ++at) {
    // A hit on the anchor lies anchor.offset bytes into the file: with an offset of 16, a hit at
    // 7793 means a start at 7777. The value is signed because a hit near the beginning of the disk
    // can give a negative start.
    int64_t start = static_cast<int64_t>(at) - anchor.offset;
    if (std::equal(anchor.bytes.begin(), anchor.bytes.end(), disk.begin() + at) &&
        sig::AllStartsHold(custom.starts, disk, start))
      found.push_back(start);
  }
  ASSERT_EQ(found, (std::vector<int64_t>{7777}));
  // The span runs to the end of the disk, so the length must come from the end identifier and not
  // from where the data stops.
  std::span<const uint8_t> from(disk.data() + 7777, disk.size() - 7777);
  EXPECT_EQ(sig::FindEnd(custom.ends, from, sig::EndSearchFrom(custom.starts), custom.boundBytes()), fresh.size());
}

// An example that cannot teach anything (empty, without a size, not a file)
// is skipped with its line, and the others are learned from as if it were not
// there. Nothing makes the tool wait: a FIFO is not opened for reading.
TEST(Sigsmith, UnusableExamplesAreSkippedAndTheRestLearned) {
  TempDir dir;
  std::string input;
  for (const auto& file : madeUpFormat(4, 8)) {
    // The input grows with every example, so its length gives each file a different name.
    std::string path = dir / ("example" + std::to_string(input.size()) + ".lqf");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    input += "-f " + path + "\n";
  }
  std::ofstream(dir / "empty.lqf").close();
  fs::create_directory(dir / "folder.lqf");
  mkfifo((dir / "fifo.lqf").c_str(), 0600);
  const std::vector<std::string> unusable = {dir / "empty.lqf", "/dev/zero", dir / "fifo.lqf", dir / "folder.lqf"};

  struct Run {
    std::vector<std::string> skipped, identifiers;
    bool ended = false;
  };
  auto run = [](const std::string& lines) {
    tooltest::Session tool(ToolPath("Sigsmith"));
    tool.send(lines + "//\n");
    tool.closeInput();
    Run r;
    while (auto line = tool.line(10000)) {
      // The prefix "Sigsmith,skipped," has 17 characters, and what follows is the path.
      if (line->rfind("Sigsmith,skipped,", 0) == 0) r.skipped.push_back(line->substr(17));
      if (line->find("Identifier,") != std::string::npos) r.identifiers.push_back(*line);
    }
    auto status = tool.wait(1000);
    // Stays false if the tool is still running, was killed by a signal or returned another status.
    r.ended = status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    return r;
  };
  Run good = run(input);
  // The unusable paths come after the same good ones, so the two runs differ in nothing else.
  for (const auto& path : unusable) input += "-f " + path + "\n";
  Run mixed = run(input);
  EXPECT_TRUE(good.ended && mixed.ended);
  EXPECT_EQ(mixed.skipped, unusable);
  EXPECT_EQ(good.identifiers.size(), 3u) << "two start identifiers and the end identifier";
  // Whole lines are compared, including the number of examples sharing an identifier, so an
  // unusable file that was counted would show.
  EXPECT_EQ(mixed.identifiers, good.identifiers);
}

TEST(Sigsmith, NoExamplesGiveNoIdentifiers) {
  // The inputs are the end mark alone, nothing at all, and lines that name no file. An option
  // without a path gives no skip line.
  for (std::string input : {"//\n", "", "-f\r\nnot an option\n//\n"}) {
    auto result = RunTool(ToolPath("Sigsmith"), {}, input);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.lines, (std::vector<std::string>{"Sigsmith,progress,0", "Sigsmith,progress,100"})) << input;
  }
}

TEST(Sigsmith, RunsOnATerminalAndStopsOnItsInterruptCharacter) {
  {
    tooltest::Session tool(ToolPath("Sigsmith"), {}, tooltest::Session::Mode::Terminal);
    // A file that cannot be read does not stop the run: it is reported and progress still reaches
    // 100.
    tool.send("-f /nonexistent/a\r//\r\n");
    EXPECT_EQ(tool.rest(), (std::vector<std::string>{"Sigsmith,progress,0", "Sigsmith,skipped,/nonexistent/a",
                                                     "Sigsmith,progress,90", "Sigsmith,progress,100"}));
    auto status = tool.wait();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  }
  {
    tooltest::Session tool(ToolPath("Sigsmith"), {}, tooltest::Session::Mode::Terminal);
    // No end mark is sent, so the tool is still waiting for input when the interrupt comes.
    tool.send("-f /nonexistent/a\r");
    // A tenth of a second for the tool to start and take the first line.
    usleep(100000);
    tool.send("\x03");
    auto status = tool.wait();
    ASSERT_TRUE(status) << "still running";
    // The terminal turns the character into SIGINT, so the tool must die by that signal. An exit
    // with a status of its own would not pass.
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGINT);
  }
}

// The whole road of a learned format: examples through Sigsmith, the record
// into a sealed custom-format file, and the scanner finding new files of the
// format in a disk image with that file.
TEST(Sigsmith, LearnedFormatIsFoundByTheScanner) {
  if (!fs::exists(ToolPath("Delvescan")) || !fs::exists(ToolPath("Delvelist")))
    GTEST_SKIP() << "the scanner is not built";
  TempDir dir;
  std::string input;
  auto examples = madeUpFormat(10, 7);
  for (size_t i = 0; i < examples.size(); ++i) {
    std::string path = dir / ("ex" + std::to_string(i));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(examples[i].data()), examples[i].size());
    input += "-f " + path + "\r";
  }
  auto learned = RunTool(ToolPath("Sigsmith"), {}, input + "//\r\n");
  // The record as the format manager builds it from the tool's lines.
  std::string record = "filetype:\rname:Unknown\rext:lqf\rmax:2048\rapp:Brackenmoor\r";
  // End entries are collected apart so that they follow all start entries in the record, whatever
  // order the tool prints them in.
  std::string ends;
  for (const auto& line : learned.lines) {
    auto f = base::Split(line, ',');
    // Progress and skip lines have fewer fields than identifier lines and are passed over, which
    // also makes f[3] and f[5] valid below.
    if (f.size() < 6) continue;
    if (f[1] == "SOFIdentifier") record += "idtype: idfrom:" + std::string(f[3]) + " id:" + std::string(f[5]) + "\r";
    if (f[1] == "EOFIdentifier")
      ends += "idlast: idextra:" + std::string(f[3]) + "\r\t\tidto:-1\r\t\tid:" + std::string(f[5]) + "\r";
  }
  ASSERT_FALSE(ends.empty());
  record += ends + "\r";
  const std::string key = "0123456789abcdefghijklmnopqrstuv";
  std::ofstream(dir / "Sigledger", std::ios::binary) << *ledger::SealLedger(record, key);
  // The settings must carry the key the ledger was sealed with, as the scanner has to open that
  // file itself.
  std::ofstream(dir / "settings.ini") << "CustomFormatKey=" << key << "\n";

  std::mt19937 rng(8);
  Bytes first = madeUpFormat(1, 100)[0], second = madeUpFormat(1, 101)[0];
  Bytes disk = join({randomBytes(4096 * 3 + 77, rng), first, randomBytes(5000, rng)});
  // Rounds up to a multiple of 4096 and fills with zeros: 17000 bytes become 20480. The second
  // file thus starts on a block boundary, while the first starts 77 bytes past one.
  disk.resize((disk.size() + 4095) / 4096 * 4096);
  const uint64_t secondAt = disk.size();
  // Random bytes follow the second file, so its end is not the end of the disk.
  disk = join({disk, second, randomBytes(9000, rng)});
  std::ofstream(dir / "disk.img", std::ios::binary).write(reinterpret_cast<const char*>(disk.data()), disk.size());

  tooltest::Session scanner(ToolPath("Delvescan"), {}, tooltest::Session::Mode::Pipes,
                            {"LQ_SETTINGS_FILE=" + (dir / "settings.ini")});
  bool asked = false;
  std::vector<std::string> found;
  while (auto line = scanner.line()) {
    if (line->rfind("Delvemark,prompt:", 0) == 0) {
      // The first prompt is answered with the scan job and every later one with "q", so the
      // scanner ends and the loop runs out of lines.
      scanner.sendLine(asked ? "q"
                             : "-v -o 0 -l " + std::to_string(disk.size()) + " -t " + std::to_string(disk.size()) +
                                   " -b 512 -x 000101 -e disk -a " + ToolPath("Delvelist") + "// -c " +
                                   (dir / "Sigledger") + "//");
      asked = true;
    } else if (line->rfind("Delvemark,SourceFile,prompt:", 0) == 0) {
      scanner.sendLine("-d " + (dir / "disk.img") + "//");
    } else if (line->find(",filefound,") != std::string::npos) {
      auto f = base::Split(*line, ',');
      // Only finds under the record's own name count. Chance finds of other types in the random
      // data are ignored.
      if (f[5] == "Unknown") found.push_back(std::string(f[1]) + "," + std::string(f[3]) + "," + std::string(f[4]));
    }
  }
  // Exactly two finds, in disk order, each with its exact start and length.
  EXPECT_EQ(found,
            (std::vector<std::string>{std::to_string(4096 * 3 + 77) + "," + std::to_string(first.size()) + ",lqf",
                                      std::to_string(secondAt) + "," + std::to_string(second.size()) + ",lqf"}));
}
