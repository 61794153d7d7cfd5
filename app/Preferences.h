#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/FolderItem.h"
#include "platform/String.h"

// The preferences file: a few module properties carried from one run to the
// next (the web-check switch, the version that wrote the file, a counter and
// the date of the first run). It is a random 16-byte file key encoded with
// the preferences key (a setting), then the key/value records encoded with
// the file key. There is no file in boot-disc mode.
//
// The administrator password is not among them: its record always holds the
// no-password sentinel, and the password itself goes to the secret store.
namespace PreferencesModule1 {

inline constexpr const char* kBuiltInVersion = "7.0.1";

// The file in the user's preferences folder, named after the application
// with " Prefs"; null in boot-disc mode or without a preferences folder.
FolderItem Global_GetPrefsFile();
// Reads the file into the module properties. Reports nothing.
void Global_CheckPrefs();
// The defaults: no password, this version, counter 0.
void Global_DefaultPrefs();
// Writes the whole file from the module properties. Only a full disk is
// reported; the previous file survives any failed write.
void Global_WritePrefs();

// The body of records that the writer encodes, and what the reader makes of
// a decoded body: the records in order, and whether one ran past the end.
String MakeBody();
struct ParsedBody {
  std::vector<std::pair<String, String>> records;
  bool damaged = false;
};
ParsedBody ParseBody(const String& body);

// The keyed encoding, replaceable by tests (an identity codec shows the
// bytes as written). Null functions restore the real one.
using Codec = std::function<String(const String& data, const String& key)>;
void SetCodec(Codec encode, Codec decode);

}  // namespace PreferencesModule1
