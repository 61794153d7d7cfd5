// Replacing a file through a new file beside it, written in pieces.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/SafeReplace.h"
#include "tests/platform_files/FilesTestSupport.h"

namespace {

// Directory order is unspecified, so the names are sorted. A leftover temporary file would show up
// in the list.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SafeFileWriter, ReplacesTheFileOnlyAtCommit) {
  ScratchFolder folder;
  WriteFile(folder / "results.dat", "old");
  {
    SafeFileWriter writer;
    ASSERT_EQ(writer.Open(FolderItem(String(folder / "results.dat")), 0644), FileError::None);
    EXPECT_EQ(writer.Write("new "), FileError::None);
    EXPECT_EQ(writer.Write("bytes"), FileError::None);
    // The pieces go to the new file, so a reader still sees the complete old contents until
    // Commit.
    EXPECT_EQ(ReadFile(folder / "results.dat"), "old");
    ASSERT_EQ(writer.Commit(), FileError::None);
  }
  EXPECT_EQ(ReadFile(folder / "results.dat"), "new bytes");
  EXPECT_EQ(std::filesystem::status(folder / "results.dat").permissions(), std::filesystem::perms(0644));
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"results.dat"});

  {
    SafeFileWriter abandoned;  // stopped before it was committed
    ASSERT_EQ(abandoned.Open(FolderItem(String(folder / "results.dat"))), FileError::None);
    // The writer goes out of scope without Commit; that must discard the half-written file and
    // leave the old one alone.
    abandoned.Write("half");
  }
  EXPECT_EQ(ReadFile(folder / "results.dat"), "new bytes");
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"results.dat"});
}

TEST(SafeFileWriter, AFullVolumeKeepsTheOldFileAndSaysDiskFull) {
  ScratchMount volume("size=1m");
  if (!volume.ok()) GTEST_SKIP() << "cannot mount a 1 MiB tmpfs here (needs root)";
  // The old file takes 300 of 1024 KiB and leaves at most 724. Eleven pieces of 64 KiB make 704,
  // so the twelfth no longer fits, well within the 32 attempts.
  WriteFile(volume / "results.dat", std::string(300 * 1024, 'o'));
  SafeFileWriter writer;
  ASSERT_EQ(writer.Open(FolderItem(String(volume / "results.dat"))), FileError::None);
  const std::string piece(64 * 1024, 'n');
  int error = FileError::None;
  for (int i = 0; i < 32 && error == FileError::None; ++i) error = writer.Write(piece);
  EXPECT_EQ(error, FileError::DiskFull);
  EXPECT_EQ(writer.Write("x"), FileError::DiskFull) << "the first failure sticks";
  EXPECT_EQ(writer.Commit(), FileError::DiskFull);
  EXPECT_EQ(ReadFile(volume / "results.dat"), std::string(300 * 1024, 'o'));
  // The writer still exists at this point, so the failed file must already be gone and not wait
  // for the destructor.
  EXPECT_EQ(Names(volume.point()), std::vector<std::string>{"results.dat"});
}

}  // namespace
