#include "app/Preferences.h"

#include <QDateTime>
#include <QRandomGenerator>

#include "app/Globals.h"
#include "app/SecretStore.h"
#include "core/DialogWindow.h"
#include "core/GlobalState.h"
#include "core/LanguageStrings.h"
#include "core/LogModule.h"
#include "core/StringRoutines.h"
#include "core/SubAppGlobals.h"
#include "platform/BinaryStream.h"
#include "platform/KeyedEncoding.h"
#include "platform/SafeReplace.h"
#include "platform/Settings.h"
#include "platform/StandardFolders.h"

namespace PreferencesModule1 {

using namespace gKestrelmoorGlobals1;

namespace {

Codec& Encoder() {
  static Codec encode;
  return encode;
}
Codec& Decoder() {
  static Codec decode;
  return decode;
}
String Encode(const String& data, const String& key) {
  return Encoder() ? Encoder()(data, key) : KestrelmoorEncode(data, key);
}
String Decode(const String& data, const String& key) {
  return Decoder() ? Decoder()(data, key) : KestrelmoorDecode(data, key);
}

String PreferencesKey() { return Settings::Get("PreferencesKey"); }

// 16 characters, each "@" or an upper-case letter.
String DrawFileKey() {
  std::string key;
  for (int i = 0; i < 16; ++i) {
    const double r = QRandomGenerator::system()->generateDouble();
    key.push_back(static_cast<char>(64 + static_cast<int>(r * 26)));
  }
  return String(key);
}

// The password is kept out of the file: the record carries the sentinel and
// the secret store carries the password.
void RememberPassword() {
  if (IsNoPassword(gRootPass))
    SecretStore::Clear();
  else
    SecretStore::Store(gRootPass);
}

void RecallPassword() {
  if (!IsNoPassword(gRootPass)) {
    // A file from before the password moved out of it: keep the password for
    // the run; the next write moves it to the store.
    return;
  }
  gRootPass = kNoPasswordSupplied;
  const String remembered = SecretStore::Lookup();
  if (!IsNoPassword(remembered)) gRootPass = remembered;
}

}  // namespace

void SetCodec(Codec encode, Codec decode) {
  Encoder() = std::move(encode);
  Decoder() = std::move(decode);
}

FolderItem Global_GetPrefsFile() {
  if (gCDBuild) return FolderItem();
  FolderItem folder = SpecialFolder::Preferences();
  if (folder.IsNull() || !folder.Exists()) return FolderItem();
  return folder.Child(SubAppGlobals::kApplication_Name() + " Prefs");
}

void Global_DefaultPrefs() {
  LogModule::Application_Log("Resetting Password from the Default Prefs");
  gRootPass = kNoPasswordSupplied;
  gPrefs_LastVersion = kBuiltInVersion;
  gTimes = 0;
  Globals::Application_DefaultPrefs();
}

String MakeBody() {
  String body = Prefs_MakeLine("gRootPass", kNoPasswordSupplied);
  body += Prefs_MakeLine("gPrefs_LastVersion", kBuiltInVersion);
  body += Prefs_MakeLine("gTimes", String::FromInt(gTimes));
  const double seconds = gFirstDateRun > 0 ? gFirstDateRun : 0;
  body += Prefs_MakeLine("gFirstDateRun", Str_MakeLongLong(static_cast<uint64_t>(seconds)));
  body += Prefs_MakeLine("gPrefsDisableFutureVersionChecks", Str_MakeBoolean(gPrefsDisableFutureVersionChecks));
  body += Globals::Application_WritePrefs();
  return String::FromBytes(body.bytes());
}

ParsedBody ParseBody(const String& body) {
  ParsedBody parsed;
  const int64_t length = body.len();
  // Positions are 64-bit, so lengths up to 4 GiB - 1 move past the end
  // instead of wrapping.
  int64_t p = 1;
  while (p < length) {
    const int64_t keyLength = static_cast<int64_t>(Str_ReturnLong(body.mid(p, 4)));
    const String key = body.mid(p + 4, keyLength);
    const int64_t valueLength = static_cast<int64_t>(Str_ReturnLong(body.mid(p + 4 + keyLength, 4)));
    const String value = body.mid(p + 8 + keyLength, valueLength);
    p += 8 + keyLength + valueLength;
    if (p - 1 > length) {
      parsed.damaged = true;
      break;
    }
    parsed.records.emplace_back(key, value);
  }
  return parsed;
}

void Global_CheckPrefs() {
  Globals::Application_DefaultPrefs();
  FolderItem file = Global_GetPrefsFile();
  if (file.IsNull() || !file.Exists()) {
    Global_DefaultPrefs();
    if (!gCDBuild) RecallPassword();
    return;
  }
  if (auto stream = BinaryStream::Open(file, false)) {
    const String fileKey = Decode(stream->Read(16), PreferencesKey());
    const int64_t rest = stream->Length() - 16;
    const String body = rest > 0 ? Decode(stream->Read(rest), fileKey) : String();
    stream->Close();
    const ParsedBody parsed = ParseBody(body);
    if (fileKey.len() < 16 || parsed.damaged) {
      // Cut short, damaged or written with another key: the records cannot be
      // trusted, so the run starts as without a file and the next write
      // replaces it whole.
      Global_DefaultPrefs();
      RecallPassword();
      return;
    }
    for (const auto& [key, value] : parsed.records) {
      if (key == "gRootPass")
        gRootPass = value;
      else if (key == "gPrefs_LastVersion")
        gPrefs_LastVersion = value;
      else if (key == "gTimes")
        gTimes = static_cast<int32_t>(value.toInt64());
      else if (key == "gFirstDateRun")
        gFirstDateRun = static_cast<double>(Str_ReturnLong(value));
      else if (key == "gPrefsDisableFutureVersionChecks")
        gPrefsDisableFutureVersionChecks = Str_ReturnBoolean(value);
      else
        Globals::Application_CheckPrefs(key, value);
    }
  }
  RecallPassword();
  if (gFirstDateRun == 0) gFirstDateRun = static_cast<double>(QDateTime::currentSecsSinceEpoch());
  if (!(gPrefs_LastVersion == kBuiltInVersion)) {
    gPrefs_LastVersion = kBuiltInVersion;
    Globals::Application_UpgradePrefs();
  }
}

void Global_WritePrefs() {
  FolderItem file = Global_GetPrefsFile();
  if (file.IsNull()) return;
  RememberPassword();

  // The old file stays whole until the new one is complete.
  const String fileKey = DrawFileKey();
  const std::string bytes = Encode(fileKey, PreferencesKey()).bytes() + Encode(MakeBody(), fileKey).bytes();
  if (ReplaceFileSafely(file, bytes, 0600) == FileError::DiskFull)
    gDialogFunctions::Global_Dialog(gKestrelmoorLanguageStrings::kText_DiskFull());
}

}  // namespace PreferencesModule1
