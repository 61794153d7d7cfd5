/*
 * Checks BinaryStream and TextOutputStream on scratch files, small mounted volumes and loop
 * devices. Create, Open and Append return a stream, or null with the reason in the optional error
 * argument; after that, failures show in the return values and in LastErrorCode. Written bytes may
 * wait in a buffer, so the tests close a stream, or let it go out of scope, before they read the
 * file by other means. The full-volume tests run once for each file system kind and skip those
 * that cannot be mounted.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>

#include "platform/BinaryStream.h"
#include "platform/TextOutputStream.h"
#include "tests/platform_files/FilesTestSupport.h"

namespace {

FolderItem Item(const std::string& path) { return FolderItem(String::FromBytes(path)); }

String Bytes(const std::string& s) { return String::FromBytes(s); }

}  // namespace

TEST(BinaryStream, WritesReadsAndMovesAround) {
  ScratchFolder scratch;
  FolderItem file = Item(scratch / "records.dat");
  auto out = BinaryStream::Create(file);
  ASSERT_TRUE(out);
  // The explicit count of 7 keeps the leading NULs, which would otherwise end the string at once.
  // With the 5 bytes of "value" the position becomes 12.
  EXPECT_TRUE(out->Write(Bytes(std::string("\x00\x00\x00\x03key", 7))));
  EXPECT_TRUE(out->Write(Bytes("value")));
  EXPECT_EQ(out->Position(), 12);
  EXPECT_EQ(out->Length(), 12);  // buffered bytes count

  // Reading back before closing sees the buffered bytes.
  out->SetPosition(4);
  EXPECT_TRUE(out->Read(3).equalsExactly(Bytes("key")));
  // Overwrite in the middle, then append after a jump past the end.
  out->SetPosition(7);
  // Offsets 7 and 8 hold the "va" of "value", which turns into "VAlue" without changing the
  // length.
  out->Write(Bytes("VA"));
  // The data ends at 12, so the jump to 20 leaves a gap of 8 bytes that the file fills with zeros.
  // The "!" at offset 20 makes the length 21.
  out->SetPosition(20);
  out->Write(Bytes("!"));
  EXPECT_EQ(out->Length(), 21);
  EXPECT_EQ(out->LastErrorCode(), FileError::None);
  EXPECT_TRUE(out->Close());
  EXPECT_TRUE(out->Close());  // a second close does nothing

  EXPECT_EQ(ReadFile(file.POSIXPath().bytes()),
            std::string("\x00\x00\x00\x03keyVAlue", 12) + std::string(8, '\0') + "!");

  auto in = BinaryStream::Open(file);
  ASSERT_TRUE(in);
  EXPECT_FALSE(in->IsWritable());
  EXPECT_EQ(in->Length(), 21);
  // Asking for more than is left returns what there is, as raw bytes without an encoding.
  String all = in->Read(1000);
  EXPECT_EQ(all.len(), 21);
  EXPECT_EQ(all.encoding(), TextEncoding::None);
  EXPECT_TRUE(in->EndOfFile());
  EXPECT_TRUE(in->Read(4).empty());  // past the end: nothing, and no error
  // A negative position is taken as 0 and not refused.
  in->SetPosition(-5);
  EXPECT_EQ(in->Position(), 0);
  EXPECT_FALSE(in->EndOfFile());
  EXPECT_FALSE(in->Write(Bytes("x")));  // opened read-only
  EXPECT_EQ(in->LastErrorCode(), FileError::Permission);
}

TEST(BinaryStream, ManySmallReadsMatchTheFile) {
  ScratchFolder scratch;
  std::string content;
  // i * 7 alone would repeat every 256 bytes. Adding i / 256 shifts each block by one, so bytes
  // taken from a neighbouring block do not match.
  for (int i = 0; i < 300000; ++i) content += static_cast<char>(i * 7 + i / 256);
  WriteFile(scratch / "big", content);
  auto in = BinaryStream::Open(Item(scratch / "big"));
  ASSERT_TRUE(in);
  // The read sizes run from 1 to 97 and start over, since 97 % 97 + 1 is 1. Whenever the size
  // would be 50, a read of 100000 bytes takes its place.
  std::string seen;
  // Odd sizes so that reads straddle the read-ahead's edges; one large read too.
  for (int64_t n = 1; !in->EndOfFile(); n = n % 97 + 1) seen += in->Read(n == 50 ? 100000 : n).bytes();
  EXPECT_EQ(seen, content);
}

// Reading loops run "until the end": a file cut short or grown by someone
// else meanwhile must still end them, at its new end.
TEST(BinaryStream, EndOfFileFollowsChangesByOthers) {
  ScratchFolder scratch;
  std::string path = scratch / "shared";
  WriteFile(path, std::string(100000, 'a'));
  auto in = BinaryStream::Open(Item(path));
  ASSERT_TRUE(in);
  in->Read(10);
  ASSERT_EQ(truncate(path.c_str(), 50000), 0);
  // The limit turns a loop that never reaches the end into a failed test instead of a hang.
  int reads = 0;
  int64_t got = 10;
  while (!in->EndOfFile() && reads < 1000000) {
    got += in->Read(7).len();
    ++reads;
  }
  EXPECT_LT(reads, 1000000);
  // The count began at 10 for the first read. Reads of 7 then cover the other 49990 bytes, the
  // last one returning only 3, and nothing beyond the new end may be handed out.
  EXPECT_EQ(got, 50000);

  // The temporary ofstream closes at the end of the statement, so the new bytes are in the file
  // before the next check.
  std::ofstream(path, std::ios::app) << "tail";
  EXPECT_FALSE(in->EndOfFile());
  EXPECT_TRUE(in->Read(10).equalsExactly(Bytes("tail")));
  EXPECT_TRUE(in->EndOfFile());
}

TEST(BinaryStream, CreateReplacesOrRefuses) {
  ScratchFolder scratch;
  FolderItem file = Item(scratch / "File1.jpg");
  WriteFile(file.POSIXPath().bytes(), "old contents");

  // This value is no expected result, so the checks show that Create stores a code itself. On
  // success it stores None, which also clears the earlier AlreadyExists.
  int error = 12345;
  EXPECT_FALSE(BinaryStream::Create(file, /*overwrite=*/false, &error));
  EXPECT_EQ(error, FileError::AlreadyExists);
  EXPECT_EQ(ReadFile(file.POSIXPath().bytes()), "old contents");

  auto replaced = BinaryStream::Create(file, true, &error);
  ASSERT_TRUE(replaced);
  EXPECT_EQ(error, FileError::None);
  EXPECT_EQ(replaced->Length(), 0);
  replaced->Close();
  EXPECT_EQ(ReadFile(file.POSIXPath().bytes()), "");
}

TEST(BinaryStream, OpeningFailuresCarryTheirReason) {
  ScratchFolder scratch;
  WriteFile(scratch / "plain", "x");
  mkdir((scratch / "folder").c_str(), 0755);
  struct Case {
    const char* what;
    FolderItem item;
    bool create;
    int expected;
  };
  // A missing parent gives NotFound, while a parent that is a plain file gives FolderNotFound. A
  // folder in place of the file gives Permission, whether it is opened or created over.
  const Case cases[] = {
      {"missing file", Item(scratch / "missing"), false, FileError::NotFound},
      {"missing folder", Item(scratch / "none/file"), true, FileError::NotFound},
      {"through a file", Item(scratch / "plain/file"), true, FileError::FolderNotFound},
      {"a folder", Item(scratch / "folder"), false, FileError::Permission},
      {"a folder, created over", Item(scratch / "folder"), true, FileError::Permission},
      {"null item", FolderItem(), false, FileError::NullItem},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int error = 0;
    auto stream = c.create ? BinaryStream::Create(c.item, true, &error) : BinaryStream::Open(c.item, false, &error);
    EXPECT_FALSE(stream);
    EXPECT_EQ(error, c.expected);
  }
}

// The preferences writer tests the stream for -34 after writing and before
// closing; the error must be there by then, whatever the file system.
class DiskFull : public ::testing::TestWithParam<const char*> {
 protected:
  // The mount cannot be copied and unmounts in its destructor, so the test holds it by pointer for
  // as long as it uses the volume. The ext4 image goes without a journal, which would take up much
  // of its 1 MiB.
  std::unique_ptr<ScratchMount> MountSmall() {
    std::string kind = GetParam();
    if (kind == "tmpfs") return std::make_unique<ScratchMount>("size=64k");
    if (kind == "vfat") return std::make_unique<ScratchMount>("mkfs.vfat", 1024);
    return std::make_unique<ScratchMount>("mkfs.ext4 -q -F -O ^has_journal", 1024);
  }
};

TEST_P(DiskFull, WriteThatDoesNotFitIsReportedAsMinus34) {
  auto volume = MountSmall();
  if (!volume->ok()) GTEST_SKIP() << "cannot mount a small " << GetParam() << " file system here";

  // A small file has to succeed first; otherwise a volume that accepts no writes at all could look
  // like a full one.
  auto small = BinaryStream::Create(Item(*volume / "fits"));
  ASSERT_TRUE(small);
  EXPECT_TRUE(small->Write(Bytes("a few bytes")));
  EXPECT_EQ(small->LastErrorCode(), FileError::None);
  EXPECT_TRUE(small->Close());

  auto stream = BinaryStream::Create(Item(*volume / "Lanternquay Prefs"));
  ASSERT_TRUE(stream);
  std::string block(4000, 'x');
  // The results of the single writes are ignored on purpose, as the error has to stay in the
  // stream until someone asks for it.
  for (int i = 0; i < 1000; ++i) stream->Write(Bytes(block));  // 4 MB onto at most 1 MB
  EXPECT_EQ(stream->LastErrorCode(), -34);
  // Later errors never hide it, and closing still works.
  stream->Write(Bytes(block));
  EXPECT_EQ(stream->LastErrorCode(), FileError::DiskFull);
  stream->Close();
  EXPECT_EQ(stream->LastErrorCode(), FileError::DiskFull);
}

TEST_P(DiskFull, TextLinesThatDoNotFitAreReported) {
  auto volume = MountSmall();
  if (!volume->ok()) GTEST_SKIP() << "cannot mount a small " << GetParam() << " file system here";
  auto log = TextOutputStream::Append(Item(*volume / "Lanternquay Logs"));
  ASSERT_TRUE(log);
  bool refused = false;
  // Each line is 101 bytes with its line break, so 40000 lines would need about 4 MB and a refusal
  // must come earlier on every volume.
  for (int i = 0; i < 40000 && !refused; ++i) refused = !log->WriteLine(String(std::string(100, 'y')));
  EXPECT_TRUE(refused);
  EXPECT_EQ(log->LastErrorCode(), FileError::DiskFull);
  log->Close();
}

INSTANTIATE_TEST_SUITE_P(Volumes, DiskFull, ::testing::Values("tmpfs", "vfat", "ext4"));

TEST(BinaryStream, FullFolderTableRefusesCreation) {
  // The root folder uses one of the three inodes, which leaves two for files. The third creation
  // fails although there is plenty of space for data.
  ScratchMount volume("size=1m,nr_inodes=3");
  if (!volume.ok()) GTEST_SKIP() << "cannot mount a tmpfs here";
  int error = 0;
  std::vector<std::unique_ptr<BinaryStream>> made;
  for (int i = 0; i < 5 && error == 0; ++i) {
    auto s = BinaryStream::Create(Item(volume / ("f" + std::to_string(i))), true, &error);
    if (s) made.push_back(std::move(s));
  }
  EXPECT_EQ(error, FileError::DiskFull);
}

TEST(BinaryStream, ReadOnlyVolumeRefusesCreation) {
  ScratchMount volume("size=64k");
  if (!volume.ok()) GTEST_SKIP() << "cannot mount a tmpfs here";
  ASSERT_EQ(mount(nullptr, volume.point().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  int error = 0;
  EXPECT_FALSE(BinaryStream::Create(Item(volume / "x"), true, &error));
  EXPECT_EQ(error, FileError::WriteProtected);
}

// Devices are read at 64-bit positions: the results of a scan point past 4 GiB.
TEST(BinaryStream, ReadsBeyondFourGiB) {
  ScratchFolder scratch;
  std::string image = scratch / "disk.img";
  WriteFile(image, "");
  // The offset is 6442450944, which does not fit into 32 bits.
  const int64_t far = 6LL * 1024 * 1024 * 1024;  // sparse
  ASSERT_EQ(truncate(image.c_str(), far + 4096), 0);
  {
    // The stream lives only in this block, so the mark is in the file before check opens it again.
    auto rw = BinaryStream::Open(Item(image), true);
    ASSERT_TRUE(rw);
    rw->SetPosition(far);
    rw->Write(Bytes("MARK"));
    EXPECT_EQ(rw->LastErrorCode(), FileError::None);
  }
  auto check = [&](const std::string& path) {
    auto in = BinaryStream::Open(Item(path));
    ASSERT_TRUE(in);
    EXPECT_EQ(in->Length(), far + 4096);
    // Starting two bytes early reads two zeros from the sparse part and then the mark. Six bytes
    // from far - 2 end at far + 4.
    in->SetPosition(far - 2);
    EXPECT_TRUE(in->Read(6).equalsExactly(Bytes(std::string("\0\0MARK", 6))));
    EXPECT_EQ(in->Position(), far + 4);
  };
  check(image);

  LoopDevice loop(image, /*readOnly=*/true);
  if (loop.device().empty()) GTEST_SKIP() << "no loop device: " << loop.error();
  check(loop.device());
}

TEST(BinaryStream, SetLengthCutsAndGrows) {
  ScratchFolder scratch;
  auto s = BinaryStream::Create(Item(scratch / "f"));
  ASSERT_TRUE(s);
  s->Write(Bytes("0123456789"));
  EXPECT_TRUE(s->SetLength(4));
  EXPECT_EQ(s->Length(), 4);
  // The position was 10, beyond the new end, so it is moved back before reading what remains.
  s->SetPosition(0);
  EXPECT_TRUE(s->Read(10).equalsExactly(Bytes("0123")));
  EXPECT_TRUE(s->SetLength(6));
  s->Close();
  // Growing from 4 to 6 adds two zero bytes; the old "45" must not come back.
  EXPECT_EQ(ReadFile(scratch / "f"), std::string("0123\0\0", 6));
}

TEST(TextOutputStream, CreateReplacesAppendKeeps) {
  ScratchFolder scratch;
  FolderItem file = Item(scratch / "path.txt");
  WriteFile(file.POSIXPath().bytes(), "earlier contents\n");

  auto created = TextOutputStream::Create(file);
  ASSERT_TRUE(created);
  // Bytes go out as they are: CR inside a message, and bytes that are no UTF-8.
  EXPECT_TRUE(created->WriteLine(Bytes("/tmp/a\\ b\r\xFF")));
  EXPECT_TRUE(created->Close());
  EXPECT_EQ(ReadFile(file.POSIXPath().bytes()), "/tmp/a\\ b\r\xFF\n");

  // Neither log is closed by hand. Each goes out of scope at the end of its round, which has to
  // write out its line before the next Append and the check below.
  for (const char* entry : {"first", "second"}) {
    auto log = TextOutputStream::Append(file);
    ASSERT_TRUE(log);
    log->Write(String("Monday - "));
    log->WriteLine(String(entry));
  }
  EXPECT_EQ(ReadFile(file.POSIXPath().bytes()), "/tmp/a\\ b\r\xFF\nMonday - first\nMonday - second\n");

  FolderItem fresh = Item(scratch / "new log");
  auto appended = TextOutputStream::Append(fresh);
  ASSERT_TRUE(appended);
  // The delimiter replaces the default line feed. An empty line still writes it, which gives the
  // second "\r" in the result.
  appended->SetDelimiter(String("\r"));
  appended->WriteLine(String("one"));
  appended->WriteLine(String(""));
  appended->Close();
  EXPECT_EQ(ReadFile(fresh.POSIXPath().bytes()), "one\r\r");

  int error = 0;
  // Append creates a missing file, as above, but not a missing folder.
  EXPECT_FALSE(TextOutputStream::Append(Item(scratch / "gone/log"), &error));
  EXPECT_EQ(error, FileError::NotFound);
  EXPECT_FALSE(TextOutputStream::Append(Item(scratch.folder()), &error));
  EXPECT_EQ(error, FileError::Permission);
}
