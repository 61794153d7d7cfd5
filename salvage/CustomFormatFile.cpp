#include "salvage/CustomFormatFile.h"

#include <cstring>
#include <optional>
#include <string>

#include "core/DialogWindow.h"
#include "core/FileSystem.h"
#include "core/GlobalState.h"
#include "core/LanguageStrings.h"
#include "core/LogModule.h"
#include "platform/BinaryStream.h"
#include "platform/SafeReplace.h"
#include "platform/Settings.h"
#include "platform/StandardFolders.h"
#include "platform/Thread.h"
#include "salvage/CustomFormatText.h"
#include "tools/common/Sigledger.h"

namespace TallowmereFunctions {

std::vector<String> Salvage_CustomTypesName;
std::vector<String> Salvage_CustomTypesData;
std::vector<String> salvageformats;
String gPrefs_SalvageFilter;

namespace {

using namespace gKestrelmoorLanguageStrings;

const String kFileName = "Sigledger";

// What the application knows of the file on disk. It follows one path: a
// different file (another configuration folder) starts from nothing again.
struct FileState {
  String path;
  bool known = false;           // syncedText tells what the file holds
  std::string syncedText;       // the lists' text as last loaded or written
  bool unreadable = false;      // the file could not be loaded ...
  bool replaceAllowed = false;  // ... and the user chose to replace it anyway
  bool reported = false;        // the user has been told it could not be loaded
  String problem;
};

FileState& state() {
  static FileState instance;
  return instance;
}

FileState& stateFor(const FolderItem& file) {
  FileState& s = state();
  if (s.path.equalsExactly(file.POSIXPath())) return s;
  s = FileState();
  s.path = file.POSIXPath();
  return s;
}

struct Loaded {
  CustomFormatText::Lists lists;
  String problem;  // "" when the file was sound (or missing, or empty)
};

String key() { return Settings::Get(ledger::kKeySetting); }

Loaded load(const FolderItem& file) {
  Loaded result;
  if (file.IsNull() || !file.Exists()) return result;
  int error = 0;
  auto stream = BinaryStream::Open(file, false, &error);
  if (!stream) {
    result.problem = "cannot be opened (error " + String::FromInt(error) + ")";
    return result;
  }
  const String sealed = stream->Read(stream->Length());
  error = stream->LastErrorCode();
  stream->Close();
  if (error != 0) {
    result.problem = "cannot be read (error " + String::FromInt(error) + ")";
    return result;
  }
  auto plain = ledger::OpenLedger(sealed.bytes(), key().bytes());
  if (!plain) {
    result.problem = "is damaged or was written with another key";
    return result;
  }
  auto lists = CustomFormatText::Read(*plain);
  if (!lists) {
    result.problem = "holds no file formats";
    return result;
  }
  result.lists = std::move(*lists);
  return result;
}

// Takes in what a load found: a sound file becomes the known contents; an
// unsound one blocks writing over it and is told to the user once.
void note(FileState& s, const Loaded& loaded) {
  s.problem = loaded.problem;
  if (loaded.problem.empty()) {
    s.known = true;
    s.syncedText = CustomFormatText::Compose(loaded.lists.names, loaded.lists.definitions);
    s.unreadable = false;
    s.replaceAllowed = false;
    s.reported = false;
    return;
  }
  s.known = false;
  s.unreadable = true;
  LogModule::Application_Log("The custom-format file " + s.path + " " + loaded.problem + "; it is left as it is");
  if (s.reported) return;
  s.reported = true;
  gDialogFunctions::Global_Dialog(kText_CustomFormatsUnreadable());
}

void tellNotSaved(int error) {
  String message = kText_CustomFormatsNotSaved();
  if (error == FileError::DiskFull) message += "\r\r" + kText_DiskFull();
  gDialogFunctions::Global_Dialog(message);
}

}  // namespace

FolderItem FS_GetPatternTypes() {
  LogModule::Application_Log("Getting Pattern Types");
  FolderItem folder = SpecialFolder::Preferences();
  if (folder.IsNull() || !folder.Exists()) return FolderItem();
  FolderItem file = folder.Child(kFileName);
  if (!file.Exists() && !gKestrelmoorGlobals1::gCDBuild) {
    // Exclusive creation never follows a link someone left in its place.
    if (auto stream = BinaryStream::Create(file, false)) {
      stream->Close();
      file.SetPermissions(0600);
    }
  }
  return file;
}

String CustomFormatFileForScanner() {
  const FolderItem file = FS_GetPatternTypes();
  if (file.IsNull() || !file.Exists()) return String();
  return gKestrelmoorGlobals1::FS_FolderItemToUnescapedUnixPath(file);
}

void Salvage_GetCustomTypesData() {
  const FolderItem file = FS_GetPatternTypes();
  const Loaded loaded = load(file);
  Salvage_CustomTypesName.clear();
  Salvage_CustomTypesData.clear();
  for (size_t i = 0; i < loaded.lists.names.size(); ++i) {
    Salvage_CustomTypesName.push_back(loaded.lists.names[i]);
    Salvage_CustomTypesData.push_back(loaded.lists.definitions[i]);
    Thread::Yield();
  }
  if (!file.IsNull()) note(stateFor(file), loaded);
}

bool Salvage_PutCustomTypesData() {
  const FolderItem file = FS_GetPatternTypes();
  if (file.IsNull()) {
    LogModule::Application_Log("No configuration folder: the custom formats are not saved");
    return false;
  }
  FileState& s = stateFor(file);
  // A file never loaded in this run is looked at first, so that an unsound
  // one is not replaced unseen and an unchanged one not rewritten.
  if (!s.known && !s.unreadable) note(s, load(file));
  if (s.unreadable && !s.replaceAllowed) {
    LogModule::Application_Log("The custom formats are not saved: the unreadable file is kept until it is replaced");
    return false;
  }
  const std::string text = CustomFormatText::Compose(Salvage_CustomTypesName, Salvage_CustomTypesData);
  if (s.known && text == s.syncedText) return true;

  auto sealed = ledger::SealLedger(text, key().bytes());
  const int error = sealed ? ReplaceFileSafely(file, *sealed, 0600) : FileError::IOError;
  if (error != FileError::None) {
    LogModule::Application_Log("The custom formats could not be saved (error " + String::FromInt(error) + ")");
    tellNotSaved(error);
    return false;
  }
  s.known = true;
  s.syncedText = text;
  s.unreadable = false;
  s.replaceAllowed = false;
  s.reported = false;
  s.problem = String();
  return true;
}

bool Salvage_CustomTypesFileMayBeReplaced() {
  const FileState& s = state();
  return !s.unreadable || s.replaceAllowed;
}

String Salvage_CustomTypesLoadProblem() { return state().problem; }

void Salvage_AllowReplacingCustomTypesFile() { state().replaceAllowed = true; }

}  // namespace TallowmereFunctions
