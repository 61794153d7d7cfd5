/*
 * Checks the preferences file from both sides: the bytes that Global_WritePrefs leaves and the
 * globals that Global_CheckPrefs sets from them. With the identity codec a file can be compared or
 * built byte by byte, while the real codec covers the round trip and the damaged files. A later
 * run is played in the same process by emptying globals between the write and the read.
 * AppTestState has to exist before SetCodec is called, because its constructor puts the real codec
 * back.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>

#include "AppTestSupport.h"
#include "app/Preferences.h"
#include "app/SecretStore.h"
#include "core/GlobalState.h"
#include "core/StringRoutines.h"
#include "platform/KeyedEncoding.h"
#include "platform/Settings.h"
#include "platform/gui/Controls.h"
#include "platform/gui/TestHooks.h"
#include "platform/gui/Window.h"

using namespace gKestrelmoorGlobals1;
namespace P = PreferencesModule1;

namespace {

// Ignores the key, so the body stands in the file as it is and a hand-made body reads back
// unchanged.
String Identity(const String& data, const String&) { return data; }

std::string Record(const std::string& key, const std::string& value) {
  return Prefs_MakeLine(String::FromBytes(key), String::FromBytes(value)).bytes();
}

// A file as the identity codec writes it: the file key in the clear, then
// the body.
void WriteIdentityFile(const AppTestState& state, const std::string& body) {
  QDir().mkpath(state.PrefsFolder());
  // The identity codec ignores the file key, but the reader still takes 16 bytes off the front
  // before the body begins, so some key must be there.
  WriteBytes(state.PrefsFile(), std::string(16, 'A') + body);
}

void SetValues() {
  gRootPass = "s3cret-pass";
  // Differs from the program's own version, so a test can see that the writer stores 7.0.1 and not
  // this value.
  gPrefs_LastVersion = "6.0";
  gTimes = 42;
  gFirstDateRun = 1234567890;
  gPrefsDisableFutureVersionChecks = true;
}

void ClearValues() {
  gRootPass = String();
  gPrefs_LastVersion = String();
  gTimes = 0;
  gFirstDateRun = 0;
  gPrefsDisableFutureVersionChecks = false;
  // Empties the store's memory too, so a password read afterwards is one the test has stored
  // again.
  SecretStore::Reset();
}

}  // namespace

TEST(Preferences, IdentityCodecShowsTheFileByteForByte) {
  AppTestState state;
  P::SetCodec(Identity, Identity);
  SetValues();
  P::Global_WritePrefs();

  const std::string file = ReadBytes(state.PrefsFile());
  ASSERT_GE(file.size(), 16u);
  // The key differs from write to write, so only its range can be checked: the characters from '@'
  // to 'Z'.
  for (int i = 0; i < 16; ++i) {
    EXPECT_GE(file[i], '@') << i;
    EXPECT_LE(file[i], 'Z') << i;
  }
  // The order of the records is part of the check. The password's place is taken by the sentinel,
  // and the date is an eight-byte integer with the high byte first: 1234567890 is 0x499602D2. The
  // explicit length 8 is needed because the bytes begin with zeros, which would end a plain C
  // string.
  const std::string body = Record("gRootPass", "NoPassWordSupplied") + Record("gPrefs_LastVersion", "7.0.1") +
                           Record("gTimes", "42") +
                           Record("gFirstDateRun", std::string("\0\0\0\0\x49\x96\x02\xd2", 8)) +
                           Record("gPrefsDisableFutureVersionChecks", "true");
  EXPECT_EQ(file.substr(16), body);
  struct stat info = {};
  ASSERT_EQ(::stat(state.PrefsFile().toUtf8().constData(), &info), 0);
  // The mask keeps the permission bits: the owner may read and write, nobody else may do either.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  ClearValues();
  // The file holds only the sentinel, so the password has to come from the store, which
  // ClearValues has just emptied.
  SecretStore::Store("s3cret-pass");
  P::Global_CheckPrefs();
  EXPECT_EQ(gRootPass.bytes(), "s3cret-pass");
  EXPECT_EQ(gPrefs_LastVersion.bytes(), "7.0.1");
  EXPECT_EQ(gTimes, 42);
  EXPECT_EQ(gFirstDateRun, 1234567890);
  EXPECT_TRUE(gPrefsDisableFutureVersionChecks);
}

TEST(Preferences, RealCodecRoundTripsAndDrawsANewFileKeyEachTime) {
  AppTestState state;
  SetValues();
  P::Global_WritePrefs();
  const std::string first = ReadBytes(state.PrefsFile());
  P::Global_WritePrefs();
  const std::string second = ReadBytes(state.PrefsFile());
  ASSERT_EQ(first.size(), second.size());
  EXPECT_NE(first.substr(0, 16), second.substr(0, 16));

  for (const std::string& file : {first, second}) {
    // The file has two layers. The first 16 bytes are the file key, encoded under the
    // PreferencesKey setting; decoded, that key opens the rest.
    const String key = KestrelmoorDecode(String::FromBytes(file.substr(0, 16)), Settings::Get("PreferencesKey"));
    const String body = KestrelmoorDecode(String::FromBytes(file.substr(16)), key);
    // MakeBody builds from the current globals, so this comparison has to come before ClearValues.
    EXPECT_EQ(body.bytes(), P::MakeBody().bytes());
  }

  ClearValues();
  P::Global_CheckPrefs();
  EXPECT_EQ(gTimes, 42);
  EXPECT_EQ(gFirstDateRun, 1234567890);
  EXPECT_TRUE(gPrefsDisableFutureVersionChecks);
  EXPECT_EQ(gPrefs_LastVersion.bytes(), "7.0.1");
}

TEST(Preferences, NoPasswordEverReachesTheFile) {
  // Plain, non-ASCII, and one that looks like a record of its own.
  const std::vector<std::string> passwords = {"hunter2", "p\xc3\xa4ss\xe2\x82\xacw\xc3\xb6rd", Record("gTimes", "7")};
  for (const std::string& password : passwords) {
    // With the identity codec a leaked password would stand in the file in plain sight. With the
    // real codec it would be hidden by the encoding, which is why the body from MakeBody is
    // searched as well.
    for (bool identity : {true, false}) {
      AppTestState state;
      if (identity) P::SetCodec(Identity, Identity);
      gRootPass = String::FromBytes(password);
      P::Global_WritePrefs();
      const std::string file = ReadBytes(state.PrefsFile());
      ASSERT_FALSE(file.empty());
      EXPECT_EQ(file.find(password), std::string::npos) << password;
      // Decoded too: the body carries the sentinel, never the password.
      const String body = P::MakeBody();
      EXPECT_EQ(body.bytes().find(password), std::string::npos);

      // The next run still knows it, byte for byte.
      gRootPass = String();
      // SecretStore is not reset here: its memory plays the store that outlives a run, and only
      // the global has been forgotten.
      P::Global_CheckPrefs();
      EXPECT_EQ(gRootPass.bytes(), password);
    }
  }
}

TEST(Preferences, DamagedTruncatedOrForeignFilesGiveTheDefaults) {
  std::string good;
  {
    AppTestState state;
    SetValues();
    P::Global_WritePrefs();
    good = ReadBytes(state.PrefsFile());
  }
  // Long enough for the cuts to fall where their names say: 10 bytes end inside the 16-byte file
  // key, and size minus 5 ends well past it.
  ASSERT_GT(good.size(), 40u);
  std::string flipped = good;
  // Starts at 16 so the file key stays whole and only the body is damaged. XOR with a value other
  // than zero changes every byte it touches.
  for (size_t i = 16; i < flipped.size(); i += 3) flipped[i] = static_cast<char>(flipped[i] ^ 0x5a);
  std::string foreign;
  {
    const String key = "KKKKKKKKKKKKKKKK";
    // Well formed in both layers, but its file key is encoded under a different preferences key.
    // The reader therefore gets a wrong file key and cannot make sense of the body.
    foreign =
        KestrelmoorEncode(key, "ZYXWVUTSRQPONMLK").bytes() +
        KestrelmoorEncode(String::FromBytes(Record("gTimes", "9") + Record("gPrefs_LastVersion", "1.0")), key).bytes();
  }
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"cut in the last record", good.substr(0, good.size() - 5)},
      {"cut inside the file key", good.substr(0, 10)},
      {"empty", ""},
      {"bytes flipped", flipped},
      {"another preferences key", foreign},
  };
  for (const auto& c : cases) {
    AppTestState state;
    QDir().mkpath(state.PrefsFolder());
    WriteBytes(state.PrefsFile(), c.bytes);
    // Starts from a wrong value, so the 0 expected below shows that the reader reset it. In the
    // file cut near its end the gTimes record with 42 is still whole, yet it must not come
    // through: one damaged record rejects the file.
    gTimes = 5;
    gPrefsDisableFutureVersionChecks = false;
    P::Global_CheckPrefs();
    EXPECT_TRUE(IsNoPassword(gRootPass)) << c.name;
    EXPECT_EQ(gPrefs_LastVersion.bytes(), "7.0.1") << c.name;
    EXPECT_EQ(gTimes, 0) << c.name;
    EXPECT_FALSE(gPrefsDisableFutureVersionChecks) << c.name;
    // A rejected file leaves the first-run date at 0, unlike a file that could be read.
    EXPECT_EQ(gFirstDateRun, 0) << c.name;
  }
}

TEST(Preferences, RecordValuesAsTheReaderTakesThem) {
  // "TRUE" counts as true whatever its letter case, but "yes" and "1" do not.
  const struct {
    std::string body;
    bool disableChecks;
    int32_t times;
    const char* rootPass;
  } cases[] = {
      {Record("gPrefsDisableFutureVersionChecks", "TRUE"), true, 0, "NoPassWordSupplied"},
      {Record("gPrefsDisableFutureVersionChecks", "yes"), false, 0, "NoPassWordSupplied"},
      {Record("gPrefsDisableFutureVersionChecks", "1"), false, 0, "NoPassWordSupplied"},
      // Keys compare without case; a later record wins.
      {Record("GTIMES", "3") + Record("gTimes", "12"), false, 12, "NoPassWordSupplied"},
      // The marker of older files means no password, as the sentinel does.
      {Record("gRootPass", "GlMfheHrgyJdshymil"), false, 0, "NoPassWordSupplied"},
      // Unknown and empty keys go to the extension hook and change nothing.
      {Record("", "") + Record("gSomethingElse", "x"), false, 0, "NoPassWordSupplied"},
      // One stray byte after the last record ends the walk.
      {Record("gTimes", "8") + std::string(1, '\0'), false, 8, "NoPassWordSupplied"},
  };
  for (const auto& c : cases) {
    AppTestState state;
    P::SetCodec(Identity, Identity);
    WriteIdentityFile(state, c.body);
    P::Global_CheckPrefs();
    EXPECT_EQ(gPrefsDisableFutureVersionChecks, c.disableChecks) << c.body;
    EXPECT_EQ(gTimes, c.times) << c.body;
    EXPECT_EQ(gRootPass.bytes(), c.rootPass) << c.body;
    // A file without a version record was written by another version.
    EXPECT_EQ(gPrefs_LastVersion.bytes(), "7.0.1");
    // No row carries a gFirstDateRun record, so the value can only come from the reader, which
    // fills in a date when it has read a file and found none.
    EXPECT_NE(gFirstDateRun, 0) << "a read file sets the first-run date";
  }
}

TEST(Preferences, RecordWalkOfTheBody) {
  // The records take 10 and 12 bytes: eight for the two lengths, then key and value. With the last
  // byte of the 22 cut off, the second record needs 12 bytes and finds 11, so the walk stops as
  // damaged but keeps the first record.
  const std::string full = Record("a", "1") + Record("bb", "22");
  const struct {
    std::string body;
    size_t records;
    bool damaged;
  } cases[] = {
      {"", 0, false},
      {std::string(8, '\0'), 1, false},  // one record, empty key and value
      {full, 2, false},
      {full + std::string(1, '\0'), 2, false},  // one stray byte is never read
      {full + std::string(3, '\0'), 2, true},   // a header cut short runs past the end
      {full.substr(0, full.size() - 1), 1, true},
      {std::string("\xff\xff\xff\xff", 4) + "x", 0, true},  // a length of 4 GiB - 1
  };
  for (const auto& c : cases) {
    const P::ParsedBody parsed = P::ParseBody(String::FromBytes(c.body));
    EXPECT_EQ(parsed.records.size(), c.records) << c.body.size();
    EXPECT_EQ(parsed.damaged, c.damaged) << c.body.size();
  }
  const P::ParsedBody parsed = P::ParseBody(String::FromBytes(full));
  EXPECT_EQ(parsed.records[1].first.bytes(), "bb");
  EXPECT_EQ(parsed.records[1].second.bytes(), "22");
}

TEST(Preferences, FirstRunWithoutAFile) {
  AppTestState state;
  P::SetCodec(Identity, Identity);
  P::Global_CheckPrefs();
  EXPECT_TRUE(IsNoPassword(gRootPass));
  EXPECT_EQ(gPrefs_LastVersion.bytes(), "7.0.1");
  EXPECT_EQ(gTimes, 0);
  EXPECT_EQ(gFirstDateRun, 0);
  EXPECT_FALSE(QFile::exists(state.PrefsFile()));

  P::Global_WritePrefs();
  const std::string file = ReadBytes(state.PrefsFile());
  // The first run writes its date as zero. The next read finds a file with no date in it and fills
  // one in.
  EXPECT_NE(file.find(Record("gFirstDateRun", std::string(8, '\0'))), std::string::npos);

  // The second run dates the first one.
  P::Global_CheckPrefs();
  EXPECT_GT(gFirstDateRun, 1.6e9);
}

TEST(Preferences, BootDiscModeReadsAndWritesNoFile) {
  AppTestState state;
  state.SetBootDisc(true);
  // Global_Initialise, which derives this flag from the sudo program, does not run here, so the
  // test sets it by hand.
  gCDBuild = true;
  gRootPass = "x";
  P::Global_CheckPrefs();
  EXPECT_TRUE(IsNoPassword(gRootPass));
  EXPECT_EQ(gPrefs_LastVersion.bytes(), "7.0.1");
  EXPECT_EQ(gTimes, 0);
  EXPECT_TRUE(P::Global_GetPrefsFile().IsNull());
  gTimes = 3;
  P::Global_WritePrefs();
  EXPECT_FALSE(QFile::exists(state.PrefsFile()));
  // Looks for files of any name, so a temporary file left by the write would show up too. A folder
  // that was never made also gives an empty list.
  EXPECT_TRUE(QDir(state.PrefsFolder()).entryList(QDir::Files).isEmpty());
}

// A full disk during the write: the user hears of it once and the earlier
// file stays as it was.
TEST(Preferences, FullDiskKeepsTheOldFile) {
  AppTestState state;
  QDir().mkpath(state.PrefsFolder());
  const QByteArray folder = state.PrefsFolder().toUtf8();
  if (::mount("tmpfs", folder.constData(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(errno);
  }
  // Declared after the state and so destroyed before it: the volume is gone by the time the
  // temporary folder goes. MNT_DETACH lets the unmount succeed even if something still uses the
  // volume.
  struct Unmount {
    QByteArray path;
    ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
  } unmount{folder};

  P::SetCodec(Identity, Identity);
  SetValues();
  P::Global_WritePrefs();
  const std::string before = ReadBytes(state.PrefsFile());
  ASSERT_FALSE(before.empty());

  // Fill the volume, then grow the body past what is left.
  {
    QFile filler(state.PrefsFolder() + "/filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    // QFile buffers its writes, so without the flush a block could seem written although the disk
    // is full. The loop ends at the first block that does not fit.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
  }
  // Adds 16 KiB to whatever is encoded, more than the filler's blocks of 4 KiB can have left free.
  P::SetCodec([](const String& data, const String&) { return data + String(std::string(16384, 'z')); }, Identity);
  std::vector<String> messages;
  // Has to be in place before the write, because the message opens and is answered while
  // Global_WritePrefs runs.
  TestHooks::AnswerNextModal([&](Window& dialog) {
    if (auto text = dialog.Get<StaticText>("StaticText1")) messages.push_back(text->Text());
    if (auto ok = dialog.Get<PushButton>("PushButton3", 1)) ok->Push();
  });
  gTimes = 99;
  P::Global_WritePrefs();

  EXPECT_EQ(ReadBytes(state.PrefsFile()), before);
  // No half-written .new file may stay beside the old one either.
  EXPECT_FALSE(QFile::exists(state.PrefsFile() + ".new"));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].bytes(), "The disk is full.");
}
