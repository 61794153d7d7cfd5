#include "salvage/SalvageOutput.h"

#include <limits.h>
#include <stdlib.h>

#include "core/DateTexts.h"
#include "core/FileSystem.h"
#include "core/LanguageStrings.h"
#include "platform/BinaryStream.h"
#include "salvage/SalvageTexts.h"

namespace L = gKestrelmoorLanguageStrings;

namespace {

// Names taken meanwhile (by another program of the user's) are passed over;
// this many in a row means something else is wrong.
constexpr int kNameAttempts = 1000;

String RealPath(const FolderItem& item) {
  char resolved[PATH_MAX];
  return realpath(item.POSIXPath().data(), resolved) ? String(std::string(resolved)) : String();
}

}  // namespace

String SalvageOutput::FolderName(const QDateTime& now) {
  return L::kCaption_Salvage() + " " + gKestrelmoorGlobals1::FS_MakeCleanFileName(LongDateText(now), "_");
}

std::optional<SalvageOutput> SalvageOutput::Create(const FolderItem& chosen, const QDateTime& now, String* problem) {
  const String name = FolderName(now);
  int error = FileError::NotFound;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::optional<String> free = gKestrelmoorGlobals1::FS_GetUniqueFileName(name, chosen);
    if (!free) break;
    FolderItem folder = chosen.Child(*free);
    if (folder.CreateAsFolder()) return SalvageOutput(folder, RealPath(folder));
    error = folder.LastErrorCode();
    if (error != FileError::AlreadyExists) break;  // someone else took the name first: try the next
  }
  if (problem) *problem = SalvageTexts::OutputFolderNotMade(chosen, error);
  return std::nullopt;
}

FolderItem SalvageOutput::TypeFolder(const String& type, String* problem) const {
  FolderItem folder = folder_.Child(type);
  if (folder.IsNull()) {
    *problem = SalvageTexts::TypeNotAFolderName(type);
    return FolderItem();
  }
  if (!folder.Exists() && !folder.CreateAsFolder() && folder.LastErrorCode() != FileError::AlreadyExists) {
    *problem = SalvageTexts::FileNotMade(type, folder.LastErrorCode());
    return FolderItem();
  }
  return folder;
}

ExtractionDialogue::OutputFile SalvageOutput::MakeFile(const SalvageItem& item, uint64_t& counter) const {
  ExtractionDialogue::OutputFile made;
  const FolderItem typeFolder = TypeFolder(item.type, &made.problem);
  if (typeFolder.IsNull()) return made;
  // The tool writes as root: the file must end up inside the output folder,
  // whatever links a type folder's name might lead through.
  const String inside = realPath_ + "/";
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    ++counter;
    const String name = L::kCaption_File() + String::FromUInt(counter) + "." + item.extension;
    const String shown = typeFolder.Name() + "/" + name;
    FolderItem file = typeFolder.Child(name);
    int error = FileError::BadName;
    if (!file.IsNull() && BinaryStream::Create(file, false, &error)) {
      const String real = RealPath(file);
      if (inside.len() > 1 && real.bytes().starts_with(inside.bytes()) && real.len() > inside.len()) {
        made.path = real;
        made.shown = shown;
        return made;
      }
      file.Delete();
      made.problem = SalvageTexts::FileOutsideOutputFolder(shown);
      return made;
    }
    if (error != FileError::AlreadyExists) {
      made.problem = SalvageTexts::FileNotMade(shown, error);
      return made;
    }
  }
  made.problem = SalvageTexts::FileNotMade(item.type, FileError::AlreadyExists);
  return made;
}
