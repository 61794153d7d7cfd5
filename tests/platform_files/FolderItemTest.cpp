/*
 * Checks FolderItem against real files, links, mounts and loop devices. The tests arrange the disk
 * with plain system calls or the scratch helpers, build an item from a path, and compare its
 * answers with what was arranged. Actions return false on failure and leave the reason in
 * LastErrorCode, which is read from the same item right after the failed call. The program also
 * serves as its own child process: with LQ_PRINT_LENGTH_OF set it prints one length and ends.
 * Tests that need a mount, user attributes, a loop device or a second user skip where the machine
 * refuses them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

#include "platform/FolderItem.h"
#include "tests/platform_files/FilesTestSupport.h"

namespace {

FolderItem Item(const std::string& path) { return FolderItem(String::FromBytes(path)); }

// Run as a child under another user: prints the length of one item and ends
// before any test starts.
const bool kLengthChild = [] {
  // This runs while the program's static objects are set up, before main, so the test framework
  // has not started yet and the child's output holds nothing but the number.
  if (const char* path = std::getenv("LQ_PRINT_LENGTH_OF")) {
    printf("%lld\n", static_cast<long long>(FolderItem(path).Length()));
    // _exit does not flush stdio. With stdout connected to a pipe the number would still be in the
    // buffer and would be lost.
    fflush(stdout);
    _exit(0);
  }
  return false;
}();

}  // namespace

TEST(FolderItem, PathsAreCleanedAndNamesTakenFromTheLastPart) {
  struct Case {
    const char* in;
    const char* path;
    const char* name;
    const char* parent;  // "" for none
  };
  // The cleaning works on the text alone, since none of the lq-none paths has to exist. In
  // "//lq-none//lib/./x/../" the doubled slashes collapse, "." drops out, "x/.." cancels and the
  // last slash goes, which leaves "/lq-none/lib". Going up from the root stays at the root.
  const Case cases[] = {
      {"/", "/", "/", ""},
      {"/lq-none/", "/lq-none", "lq-none", "/"},
      {"//lq-none//lib/./x/../", "/lq-none/lib", "lib", "/lq-none"},
      {"/a b/c\xC3\xA9.txt", "/a b/c\xC3\xA9.txt", "c\xC3\xA9.txt", "/a b"},
      {"/..", "/", "/", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    FolderItem item(c.in);
    EXPECT_EQ(item.POSIXPath().bytes(), c.path);
    EXPECT_EQ(item.AbsolutePath().bytes(), c.path);
    EXPECT_EQ(item.Name().bytes(), c.name);
    // The root has no parent: Parent() then gives an item whose path is empty, so "" in the table
    // covers that case without a branch.
    EXPECT_EQ(item.Parent().POSIXPath().bytes(), c.parent);
  }
  // Relative paths start at the current folder.
  EXPECT_EQ(FolderItem("x").POSIXPath().bytes(), std::filesystem::current_path().string() + "/x");
}

// A child is always one name directly below its folder. Slashes in the name turn into colons, so
// "../../etc/passwd" becomes the single name "..:..:etc:passwd" instead of a walk upwards.
TEST(FolderItem, ChildStaysInsideItsFolder) {
  FolderItem folder("/srv/out");
  EXPECT_EQ(folder.Child("JPEG").POSIXPath().bytes(), "/srv/out/JPEG");
  // Names come from tool output (file types): they must not lead elsewhere.
  EXPECT_EQ(folder.Child("../../etc/passwd").POSIXPath().bytes(), "/srv/out/..:..:etc:passwd");
  EXPECT_EQ(folder.Child("JPEG/JFIF").Name().bytes(), "JPEG:JFIF");
  // These names cannot be made harmless by replacing slashes: "..", "." and "" would name the
  // parent or the folder itself, and a NUL would cut the path short in system calls. The answer is
  // a null item, which callers have to check for.
  EXPECT_TRUE(folder.Child("..").IsNull());
  EXPECT_TRUE(folder.Child(".").IsNull());
  EXPECT_TRUE(folder.Child("").IsNull());
  EXPECT_TRUE(folder.Child(String::FromBytes(std::string("a\0b", 3))).IsNull());
  // The root already ends in a slash, so joining must not produce "//tmp".
  EXPECT_EQ(FolderItem("/").Child("tmp").POSIXPath().bytes(), "/tmp");
}

// Queries on a null item give neutral values, so a chain such as Child or Parent on it stays null.
// Only the actions report an error.
TEST(FolderItem, NullItemAnswersEmptyAndRefusesActions) {
  FolderItem null;
  EXPECT_FALSE(null);
  EXPECT_FALSE(null.Exists());
  EXPECT_FALSE(null.Directory());
  EXPECT_TRUE(null.Name().empty());
  EXPECT_TRUE(null.Child("x").IsNull());
  EXPECT_TRUE(null.Parent().IsNull());
  EXPECT_EQ(null.Length(), 0);
  EXPECT_EQ(null.Count(), 0);
  EXPECT_FALSE(null.Delete());
  EXPECT_EQ(null.LastErrorCode(), FileError::NullItem);
  EXPECT_FALSE(null.CreateAsFolder());
  EXPECT_TRUE(FolderItem(String()).IsNull());
  // The count 9 keeps the embedded NUL and what follows it. The whole path is rejected rather than
  // shortened to "/tmp".
  EXPECT_TRUE(FolderItem(String::FromBytes(std::string("/tmp\0/etc", 9))).IsNull());
}

// The shell form must come back byte for byte from a real bash, and read back
// through FromShellPath.
TEST(FolderItem, ShellPathSurvivesBash) {
  const std::string names[] = {"plain.txt",   "a b",         "it's",      "semi;colon",  "$HOME",
                               "back\\slash", "new\nline",   "star*?[x]", "caf\xC3\xA9", "tab\there",
                               "quote\"d",    "(paren)&amp", "~tilde",    "cr\rhere",    "-dash"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // None of the names contains a slash, so Child passes them on unchanged and the expected path
    // is plain concatenation.
    FolderItem item = FolderItem("/tmp/some dir").Child(String::FromBytes(name));
    String word = item.ShellPath();
    QProcess bash;
    // The word goes into the command without further quotes, so bash parses it exactly as it would
    // on a command line. printf '%s' adds no newline, which lets the output be compared byte for
    // byte, even for the name that contains a line break.
    bash.start("bash", {"-c", QString::fromUtf8("printf '%s' " + word.bytes())});
    ASSERT_TRUE(bash.waitForFinished(5000));
    EXPECT_EQ(bash.readAllStandardOutput().toStdString(), "/tmp/some dir/" + name);
    EXPECT_EQ(FolderItem::FromShellPath(word).POSIXPath().bytes(), "/tmp/some dir/" + name);
  }
  // The octal $'...' words the application builds for its command lines read back too.
  EXPECT_EQ(FolderItem::FromShellPath("$'/\\164\\155\\160/\\141\\40\\142'/").POSIXPath().bytes(), "/tmp/a b");
}

TEST(FolderItem, ReportsWhatIsOnDisk) {
  ScratchFolder scratch;
  WriteFile(scratch / "ten.bin", "0123456789");
  mkdir((scratch / "sub").c_str(), 0755);
  WriteFile(scratch / ".hidden", "");
  // The link targets are relative, so they count from the folder that holds the link. ResolveAlias
  // has to turn "ten.bin" into the full path for the comparisons below to hold.
  symlink("ten.bin", (scratch / "link").c_str());
  symlink("sub", (scratch / "dirlink").c_str());
  symlink("nowhere", (scratch / "dangling").c_str());
  // The mode given at creation depends on the umask; an explicit chmod makes the expected 0640
  // certain.
  chmod((scratch / "ten.bin").c_str(), 0640);

  FolderItem file = Item(scratch / "ten.bin");
  EXPECT_TRUE(file.Exists());
  EXPECT_FALSE(file.Directory());
  EXPECT_EQ(file.Length(), 10);
  EXPECT_EQ(file.Permissions(), 0640);
  EXPECT_EQ(file.OwnerID(), getuid());
  EXPECT_EQ(file.GroupID(), getgid());
  EXPECT_FALSE(file.OwnerName().empty());
  EXPECT_TRUE(file.Visible());
  EXPECT_FALSE(file.IsAlias());
  EXPECT_TRUE(file.ModificationDate().isValid());
  EXPECT_TRUE(file.CreationDate().isValid());
  // The clock may move between the write and this line, so a minute's difference either way is
  // accepted.
  EXPECT_LE(std::abs(file.ModificationDate().secsTo(QDateTime::currentDateTime())), 60);

  FolderItem folder = Item(scratch.folder());
  EXPECT_TRUE(folder.Directory());
  // stat reports a size for a directory too, but a folder's Length is 0.
  EXPECT_EQ(folder.Length(), 0);
  EXPECT_FALSE(Item(scratch / ".hidden").Visible());

  FolderItem link = Item(scratch / "link");
  EXPECT_TRUE(link.IsAlias());
  EXPECT_EQ(link.Length(), 10);  // follows the link
  EXPECT_EQ(link.ResolveAlias(), file);
  EXPECT_TRUE(Item(scratch / "dirlink").Directory());
  FolderItem dangling = Item(scratch / "dangling");
  // Exists asks about the link itself, not its target: a link to nothing still occupies its name
  // and can be deleted.
  EXPECT_TRUE(dangling.Exists());
  EXPECT_TRUE(dangling.IsAlias());
  EXPECT_EQ(dangling.ResolveAlias().POSIXPath().bytes(), scratch / "nowhere");
  EXPECT_TRUE(dangling.Delete());  // the link goes, not what it names
  EXPECT_FALSE(dangling.Exists());

  FolderItem missing = Item(scratch / "missing");
  EXPECT_FALSE(missing.Exists());
  // Questions about a missing item give 0 or an invalid date; only an action such as Delete leaves
  // an error code.
  EXPECT_EQ(missing.Length(), 0);
  EXPECT_FALSE(missing.ModificationDate().isValid());
  EXPECT_FALSE(missing.Delete());
  EXPECT_EQ(missing.LastErrorCode(), FileError::NotFound);
}

TEST(FolderItem, FolderEntriesAreCountedAndIndexedFromOne) {
  ScratchFolder scratch;
  for (const char* name : {"b", "a", "C", ".dot"}) WriteFile(scratch / name, "");
  FolderItem folder = Item(scratch.folder());
  // The hidden file counts, while the entries "." and ".." do not. The order is by byte value: '.'
  // (0x2E), 'C' (0x43), 'a' (0x61), 'b' (0x62).
  ASSERT_EQ(folder.Count(), 4);
  EXPECT_EQ(folder.Item(1).Name().bytes(), ".dot");
  EXPECT_EQ(folder.Item(2).Name().bytes(), "C");
  EXPECT_EQ(folder.Item(4).Name().bytes(), "b");
  // Valid indexes run from 1 to Count(), here 4. Either side of that range gives a null item.
  EXPECT_TRUE(folder.Item(0).IsNull());
  EXPECT_TRUE(folder.Item(5).IsNull());
  EXPECT_EQ(Item(scratch / "a").Count(), 0);  // a file has no entries
}

TEST(FolderItem, CreatesRenamesAndDeletes) {
  ScratchFolder scratch;
  FolderItem root = Item(scratch.folder());

  // Child only builds a path; nothing exists on disk until CreateAsFolder.
  FolderItem made = root.Child("Salvage");
  EXPECT_TRUE(made.CreateAsFolder());
  EXPECT_TRUE(made.Directory());
  // An existing folder counts as a failure here, so a caller that is content with one must look
  // for AlreadyExists.
  EXPECT_FALSE(made.CreateAsFolder());
  EXPECT_EQ(made.LastErrorCode(), FileError::AlreadyExists);
  EXPECT_FALSE(root.Child("no").Child("deeper").CreateAsFolder());  // never creates parents

  WriteFile(scratch / "Salvage/inside", "x");
  EXPECT_FALSE(made.Delete());  // never recursive
  EXPECT_EQ(made.LastErrorCode(), FileError::Busy);
  EXPECT_TRUE(made.Exists());

  FolderItem preview = root.Child("789012347891");
  WriteFile(preview.POSIXPath().bytes(), "jpeg bytes");
  // Rename also changes the item itself: afterwards preview names the new file, and the old path
  // has to be built again from root to be checked.
  ASSERT_TRUE(preview.Rename("789012347891.jpg"));
  EXPECT_EQ(preview.Name().bytes(), "789012347891.jpg");
  EXPECT_EQ(ReadFile(scratch / "789012347891.jpg"), "jpeg bytes");
  EXPECT_FALSE(root.Child("789012347891").Exists());

  // A rename never replaces what is there, and never leaves the folder.
  WriteFile(scratch / "taken", "keep me");
  EXPECT_FALSE(preview.Rename("taken"));
  EXPECT_EQ(preview.LastErrorCode(), FileError::AlreadyExists);
  EXPECT_EQ(ReadFile(scratch / "taken"), "keep me");
  EXPECT_FALSE(preview.Rename(".."));
  EXPECT_EQ(preview.LastErrorCode(), FileError::BadName);
  // Unlike "..", this name is accepted, but its slash does not act as a separator: the file is
  // still directly inside root.
  ASSERT_TRUE(preview.Rename("../escaped"));
  EXPECT_EQ(preview.Parent(), root);

  EXPECT_TRUE(preview.Delete());
  EXPECT_FALSE(preview.Exists());
  EXPECT_FALSE(preview.SetPermissions(0));
  EXPECT_EQ(preview.LastErrorCode(), FileError::NotFound);
}

TEST(FolderItem, MacTypeAndCreatorAreKeptAsAttributes) {
  ScratchFolder scratch;
  WriteFile(scratch / "photo.jpg", "x");
  FolderItem file = Item(scratch / "photo.jpg");
  // Four NUL bytes stand for "no type" or "no creator", and that is also what a file without the
  // attributes returns.
  const String none = String::FromBytes(std::string(4, '\0'));
  EXPECT_TRUE(file.MacType().equalsExactly(none));
  EXPECT_TRUE(file.MacCreator().equalsExactly(none));
  // The probe uses the system call directly. If it succeeds, a later failure of SetMacType is a
  // real failure and not a reason to skip.
  if (setxattr(file.POSIXPath().data(), "user.probe", "1", 1, 0) != 0)
    GTEST_SKIP() << "the scratch file system keeps no user attributes";
  ASSERT_TRUE(file.SetMacType("JPEG"));
  ASSERT_TRUE(file.SetMacCreator("8BIM"));
  EXPECT_TRUE(file.MacType().equalsExactly(String("JPEG")));
  // A second item for the same path reads the value back, which shows that it is kept with the
  // file and not just in the object.
  EXPECT_TRUE(FolderItem(file.POSIXPath()).MacCreator().equalsExactly(String("8BIM")));
  ASSERT_TRUE(file.SetMacType(none));  // four NULs: the type is gone
  EXPECT_TRUE(file.MacType().equalsExactly(none));
  EXPECT_TRUE(file.SetMacType(""));  // removing what is not there is fine
}

TEST(FolderItem, LockedFollowsTheImmutableAttribute) {
  ScratchFolder scratch;
  WriteFile(scratch / "locked", "x");
  FolderItem file = Item(scratch / "locked");
  EXPECT_FALSE(file.Locked());
  // Setting the immutable attribute takes a special privilege and a file system that supports it,
  // so a refusal skips the test.
  if (!file.SetLocked(true))
    GTEST_SKIP() << "cannot set the immutable attribute here (error " << file.LastErrorCode() << ")";
  EXPECT_TRUE(file.Locked());
  EXPECT_FALSE(file.IsWriteable());
  EXPECT_FALSE(file.Delete());
  EXPECT_EQ(file.LastErrorCode(), FileError::Permission);
  // Not even root can remove an immutable file, so the attribute has to be cleared before the file
  // can be deleted.
  EXPECT_TRUE(file.SetLocked(false));
  EXPECT_FALSE(file.Locked());
  EXPECT_TRUE(file.Delete());
}

TEST(FolderItem, KnowsItsVolume) {
  ScratchMount small("size=1m");
  if (!small.ok()) GTEST_SKIP() << "cannot mount a tmpfs here";
  FolderItem point = Item(small.point());
  EXPECT_TRUE(point.IsVolumeRoot());
  // Walking up ends at the volume's root, as the old platform's folder tree did.
  std::filesystem::create_directories(small / "a/b");
  // The last part, "file", is never created. The loop climbs from there through b and a to the
  // mount point, whose Parent() is null.
  FolderItem top = Item(small / "a/b/file");
  while (top.Parent()) top = top.Parent();
  EXPECT_EQ(top, point);
  EXPECT_TRUE(point.Parent().IsNull());
  // Container crosses the border that Parent stops at: it gives the folder in which the mount
  // point lies.
  EXPECT_EQ(point.Container().POSIXPath().bytes(), std::filesystem::path(small.point()).parent_path().string());
  symlink(small.point().c_str(), (small.point() + "-link").c_str());
  EXPECT_FALSE(Item(small.point() + "-link").IsVolumeRoot());  // a link to a volume is no volume
  unlink((small.point() + "-link").c_str());
  EXPECT_FALSE(FolderItem(small / "x").IsVolumeRoot());
  // Neither part of the path exists, yet the volume is still found from the part that does.
  EXPECT_EQ(FolderItem(small / "missing/deeper").VolumeRoot(), point);
  // For a tmpfs the device is just the source name handed to mount(), which ScratchMount sets to
  // "tmpfs".
  EXPECT_EQ(point.VolumeDevice().bytes(), "tmpfs");
  EXPECT_EQ(point.VolumeTotalBytes(), 1024u * 1024u);
  EXPECT_GT(point.VolumeFreeBytes(), 0u);
  EXPECT_TRUE(point.IsWriteable());

  bool listed = false;
  // Volumes are numbered from 0 to VolumeCount() - 1, whereas the entries of a folder start at 1.
  for (int64_t i = 0; i < VolumeCount(); ++i) listed = listed || Volume(i) == point;
  EXPECT_TRUE(listed);
  EXPECT_EQ(Volume(0), FolderItem("/"));
  EXPECT_TRUE(Volume(VolumeCount()).IsNull());
  EXPECT_TRUE(Volume(-1).IsNull());
}

TEST(FolderItem, ReadOnlyVolumeIsNotWriteable) {
  // Mode 0777 lets everyone write as far as permission bits go, so the refusals below can come
  // only from the read-only mount.
  ScratchMount readOnly("size=64k,mode=0777");
  if (!readOnly.ok()) GTEST_SKIP() << "cannot mount a tmpfs here";
  ASSERT_EQ(mount(nullptr, readOnly.point().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  FolderItem point = Item(readOnly.point());
  EXPECT_FALSE(point.IsWriteable());  // even for root
  FolderItem fresh = point.Child("new");
  EXPECT_FALSE(fresh.CreateAsFolder());
  EXPECT_EQ(fresh.LastErrorCode(), FileError::WriteProtected);
}

// A block device reports its whole capacity; sizes beyond 4 GiB stay exact.
TEST(FolderItem, LengthOfLargeFilesAndDevices) {
  ScratchFolder scratch;
  // The size is 5368713216 bytes. Cut to 32 bits it would read 1073745920, so a truncated value
  // cannot pass. The extra 4096 keeps it a multiple of the sector size, so the loop device can
  // show the same length.
  const int64_t size = 5LL * 1024 * 1024 * 1024 + 4096;  // sparse: takes no room
  std::string image = scratch / "disk.img";
  WriteFile(image, "");
  ASSERT_EQ(truncate(image.c_str(), size), 0);
  EXPECT_EQ(Item(image).Length(), size);

  LoopDevice loop(image);
  if (loop.device().empty()) GTEST_SKIP() << "no loop device: " << loop.error();
  EXPECT_EQ(Item(loop.device()).Length(), size);

  // A user who may not open the device still learns its size.
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LQ_PRINT_LENGTH_OF", QString::fromStdString(loop.device()));
  child.setProcessEnvironment(env);
  // Supplementary groups could still grant access to the device, so they are dropped along with
  // the user and group. The link /proc/self/exe is resolved here because, passed on as it is, it
  // would name setpriv itself in the child.
  child.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups",
                          QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string())});
  ASSERT_TRUE(child.waitForFinished(10000));
  if (child.exitCode() != 0)
    GTEST_SKIP() << "cannot run as another user: " << child.readAllStandardError().toStdString();
  ASSERT_NE(access(loop.device().c_str(), R_OK), -1);  // we (root) may; the child may not
  EXPECT_EQ(child.readAllStandardOutput().trimmed().toLongLong(), size);
}

// Launch starts programs by themselves and hands documents and folders to
// the desktop.
class LaunchRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
  // QDesktopServices finds the handler by its name, "open", through Qt's meta-object system. That
  // is why the method is invokable and the moc output is included at the end.
  Q_INVOKABLE void open(const QUrl& url) { opened.append(url); }
};

TEST(FolderItem, LaunchRunsProgramsAndOpensDocuments) {
  ScratchFolder scratch;
  std::string marker = scratch / "ran";
  std::string script = scratch / "tool with blank";
  WriteFile(script, "#!/bin/sh\necho \"$PWD\" > '" + marker + "'\n");
  chmod(script.c_str(), 0755);
  EXPECT_TRUE(Item(script).Launch());
  // Launch returns without waiting for the program, so the result is polled. The shell creates the
  // marker before echo fills it, hence the wait for content and not just for the file.
  EXPECT_TRUE(WaitFor([&] { return ReadFile(marker).size() > 0; }));
  EXPECT_EQ(ReadFile(marker), scratch.folder() + "\n");  // started in its own folder

  // A bundle folder "X.app" runs its program "X".
  std::filesystem::create_directory(scratch / "Peekwell.app");
  std::string inner = scratch / "Peekwell.app/Peekwell";
  std::string bundleMarker = scratch / "bundle-ran";
  WriteFile(inner, "#!/bin/sh\ntouch '" + bundleMarker + "'\n");
  chmod(inner.c_str(), 0755);
  EXPECT_TRUE(Item(scratch / "Peekwell.app").Launch());
  EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(bundleMarker); }));

  LaunchRecorder recorder;
  // While this handler is set, file URLs reach the recorder and no desktop program starts.
  QDesktopServices::setUrlHandler("file", &recorder, "open");
  WriteFile(scratch / "page.html", "<html></html>");
  EXPECT_TRUE(Item(scratch / "page.html").Launch());
  EXPECT_TRUE(Item(scratch.folder()).Launch());
  // The recorder is a local object, so the handler must be removed before it goes out of scope.
  QDesktopServices::unsetUrlHandler("file");
  ASSERT_EQ(recorder.opened.size(), 2);
  EXPECT_EQ(recorder.opened[0].toLocalFile().toStdString(), scratch / "page.html");
  EXPECT_EQ(recorder.opened[1].toLocalFile().toStdString(), scratch.folder());

  FolderItem missing = Item(scratch / "missing");
  EXPECT_FALSE(missing.Launch());
  EXPECT_EQ(missing.LastErrorCode(), FileError::NotFound);
}

#include "FolderItemTest.moc"
