// The dialogue speaking with the real extraction tool, the output files made
// by the salvage's own naming: the copies are the bytes of their sources, and
// a full output disk stops the tool with the complete files intact.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "core/LogWindow.h"
#include "salvage/ExtractionDialogue.h"
#include "salvage/SalvageOutput.h"
#include "salvage/SalvageTexts.h"
#include "tests/support/SmallTmpfs.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ToolProcess.h"

namespace {

namespace fs = std::filesystem;

// The C++ standard fixes the output of mt19937, so a seed gives the same bytes on each run. The
// cast keeps the low eight bits of each draw.
std::string RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// A file that cannot be opened reads as an empty string, so comparing it with a non-empty slice
// fails without an exception.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ExtractionToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogWindow::TakeScreenEntries();
    // Different seeds make the two images differ, so a copy taken from the wrong source cannot
    // pass for the right one.
    diskA_ = RandomBytes(4 << 20, 1);
    diskB_ = RandomBytes(1 << 20, 2);
    // The temporary stream closes at the end of its statement, so the image is fully written
    // before the tool is started.
    std::ofstream(temp_.path() + "a.img", std::ios::binary) << diskA_;
    std::ofstream(temp_.path() + "b.img", std::ios::binary) << diskB_;
  }

  // Runs the tool until the dialogue ends; the tool is stopped when the
  // dialogue says so, as the salvage's shell would be.
  void Run(ExtractionDialogue& dialogue) {
    // The output files are the test's user's; the tool writes only into those.
    tooltest::Session tool(tooltest::ToolPath("Gleanwell"), {}, tooltest::Session::Mode::Pipes, {"SUDO_UID="});
    // Only the dialogue ends this loop. When the tool has no line to give, kQueueEnd is passed on
    // in its place, and the dialogue must stop being busy on it.
    while (dialogue.Busy()) {
      const auto line = tool.line();
      const auto reply = line ? dialogue.OnLine(*line) : dialogue.OnLine(ExtractionDialogue::kQueueEnd);
      if (reply.answer) tool.sendLine(reply.answer->toStdString());
    }
  }

  // ASSERT macros cannot be used in a function that returns a value, so failures are recorded with
  // EXPECT and come back as nullopt. Callers must assert the result before using it.
  std::optional<SalvageOutput> Output(const std::string& folder) {
    String problem;
    int error = 0;
    auto held = HeldFolder::Open(String(folder), &error);
    EXPECT_TRUE(held) << folder;
    if (!held) return std::nullopt;
    auto output = SalvageOutput::Create(std::move(*held), QDateTime::currentDateTime(), &problem);
    EXPECT_TRUE(output) << problem.toStdString();
    return output;
  }

  testsupport::TempFolder temp_{"lq-salvage-tool"};
  std::string diskA_, diskB_;
  // Passed to each MakeFile call of a test. The numbering runs across the type folders: File1.jpg,
  // then File2.pdf in another folder, then File3.jpg back in the first.
  uint64_t counter_ = 0;
};

TEST_F(ExtractionToolTest, TheCopiesAreTheBytesOfTheirSources) {
  auto output = Output(temp_.path());
  ASSERT_TRUE(output);
  const String a = String(temp_.path() + "a.img"), b = String(temp_.path() + "b.img");
  // The items switch source midway and include starts that are no multiple of 512 and a length of
  // zero. The lengths add up to 1048576 + 4096 + 70000 + 0 = 1122672 bytes, the total BytesDone
  // must reach.
  const SalvageJob job{{.start = 1234567, .length = 1 << 20, .source = a, .type = "JPEG Image", .extension = "jpg"},
                       {.start = 0, .length = 4096, .source = a, .type = "PDF", .extension = "pdf"},
                       {.start = 999, .length = 70000, .source = b, .type = "JPEG Image", .extension = "jpg"},
                       {.start = 5, .length = 0, .source = b, .type = "Text", .extension = "none"}};
  ExtractionDialogue dialogue(job, "4096", [&](const SalvageItem& item) { return output->MakeFile(item, counter_); });
  Run(dialogue);

  EXPECT_EQ(dialogue.Ending(), ExtractionDialogue::End::Completed) << SalvageTexts::EndReport(dialogue);
  EXPECT_EQ(dialogue.Salvaged(), 4u);
  EXPECT_EQ(dialogue.BytesDone(), TotalBytes(job));
  const std::string folder = output->Folder().POSIXPath().toStdString();
  // EXPECT_TRUE on the comparison keeps a mismatch from printing a megabyte of binary data, as
  // EXPECT_EQ would.
  EXPECT_TRUE(ReadFile(folder + "/JPEG Image/File1.jpg") == diskA_.substr(1234567, 1 << 20));
  EXPECT_TRUE(ReadFile(folder + "/PDF/File2.pdf") == diskA_.substr(0, 4096));
  EXPECT_TRUE(ReadFile(folder + "/JPEG Image/File3.jpg") == diskB_.substr(999, 70000));
  // ReadFile could not tell an empty file from a missing one. file_size throws when the file is
  // missing, so the zero-length item must have produced a file.
  EXPECT_EQ(fs::file_size(folder + "/Text/File4.none"), 0u);
}

TEST_F(ExtractionToolTest, AFullOutputDiskStopsTheToolAndKeepsTheCompleteFiles) {
  fs::create_directory(temp_.path() + "small");
  // Declared before output, so it is destroyed after it: the output is gone before the mount's own
  // clean-up runs.
  testsupport::SmallTmpfs small(temp_.path() + "small", "1m");
  if (!small.mounted()) GTEST_SKIP() << "a 1 MiB tmpfs cannot be mounted here: " << small.error();
  auto output = Output(temp_.path() + "small");
  ASSERT_TRUE(output);
  const String a = String(temp_.path() + "a.img");
  SalvageJob job;
  // Six items need 1800000 bytes, but the volume holds 1048576. Three take 900000 and leave
  // 148576, too little for the fourth.
  for (uint64_t i = 0; i < 6; ++i)
    job.push_back({.start = i * 300000, .length = 300000, .source = a, .type = "Data", .extension = "bin"});
  ExtractionDialogue dialogue(job, "512", [&](const SalvageItem& item) { return output->MakeFile(item, counter_); });
  Run(dialogue);

  EXPECT_EQ(dialogue.Ending(), ExtractionDialogue::End::DiskFull);
  // Must be an ASSERT, because element 0 is read further down.
  ASSERT_EQ(dialogue.Incomplete().size(), 1u);
  const size_t complete = dialogue.Salvaged();
  // Three complete files are expected and two are tolerated; four would need 1200000 bytes, more
  // than the volume has.
  EXPECT_GE(complete, 2u);
  EXPECT_LT(complete, 4u);
  const std::string folder = output->Folder().POSIXPath().toStdString() + "/Data/";
  for (size_t i = 0; i < complete; ++i)
    EXPECT_TRUE(ReadFile(folder + "File" + std::to_string(i + 1) + ".bin") == diskA_.substr(i * 300000, 300000))
        << "file " << i + 1;
  // The cut-off file carries the number after the last complete one, with its path relative to the
  // output folder: after three complete files, Data/File4.bin.
  EXPECT_EQ(dialogue.Incomplete()[0], "Data/File" + std::to_string(complete + 1) + ".bin");
  const String report = SalvageTexts::EndReport(dialogue);
  EXPECT_TRUE(report.startsWith("Insufficient space on this volume.")) << report;
  EXPECT_TRUE(report.contains("Files salvaged: " + std::to_string(complete) + " of 6.")) << report;
  EXPECT_TRUE(report.contains(dialogue.Incomplete()[0])) << report;
}

}  // namespace
