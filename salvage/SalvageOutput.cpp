#include "salvage/SalvageOutput.h"

#include "core/DateTexts.h"
#include "core/FileSystem.h"
#include "core/LanguageStrings.h"
#include "salvage/SalvageTexts.h"
#include "tools/common/OutputFile.h"

namespace L = gKestrelmoorLanguageStrings;

namespace {

// Names taken meanwhile (by another program of the user's) are passed over;
// this many in a row means something else is wrong.
constexpr int kNameAttempts = 1000;

toolio::FileIdentity ForTheTool(const HeldFolder::Identity& made) { return {made.major, made.minor, made.inode}; }

}  // namespace

String SalvageOutput::FolderName(const QDateTime& now) {
  return L::kCaption_Salvage() + " " + gKestrelmoorGlobals1::FS_MakeCleanFileName(LongDateText(now), "_");
}

SalvageOutput::SalvageOutput(HeldFolder chosen, HeldFolder output)
    : chosen_(std::make_unique<HeldFolder>(std::move(chosen))),
      output_(std::make_unique<HeldFolder>(std::move(output))) {}

std::optional<SalvageOutput> SalvageOutput::Create(HeldFolder chosen, const QDateTime& now, String* problem) {
  const String name = FolderName(now);
  // Names are looked up in the held folder itself, through its descriptor.
  const FolderItem inside(chosen.DescriptorPath());
  int error = FileError::NotFound;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::optional<String> free = gKestrelmoorGlobals1::FS_GetUniqueFileName(name, inside);
    if (!free) break;
    if (auto output = chosen.MakeFolder(*free, &error)) return SalvageOutput(std::move(chosen), std::move(*output));
    if (error != FileError::AlreadyExists) break;  // someone else took the name first: try the next
  }
  if (problem) *problem = SalvageTexts::OutputFolderNotMade(FolderItem(chosen.Path()), error);
  return std::nullopt;
}

const HeldFolder* SalvageOutput::TypeFolder(const String& type, String* problem) {
  // A "/" stays inside the one folder name, as the file layer keeps it.
  const String name = type.replaceAllExact("/", ":");
  if (name.empty() || name == "." || name == "..") {
    *problem = SalvageTexts::TypeNotAFolderName(type);
    return nullptr;
  }
  auto& folder = typeFolders_[name.bytes()];
  if (folder) return folder.get();
  int error = FileError::None;
  auto held = output_->MakeFolder(name, &error);
  if (!held && error == FileError::AlreadyExists) held = output_->OpenFolder(name, &error);
  if (!held) {
    // A link or a file in its place: the folder of that name lies elsewhere, or nowhere.
    *problem = error == FileError::FolderNotFound || error == FileError::BadName
                   ? SalvageTexts::FileOutsideOutputFolder(name)
                   : SalvageTexts::FileNotMade(name, error);
    typeFolders_.erase(name.bytes());
    return nullptr;
  }
  folder = std::make_unique<HeldFolder>(std::move(*held));
  return folder.get();
}

ExtractionDialogue::OutputFile SalvageOutput::MakeFile(const SalvageItem& item, uint64_t& counter) {
  ExtractionDialogue::OutputFile made;
  if (!output_->StillAtItsPath()) {
    made.problem = SalvageTexts::OutputFolderMoved(Folder());
    made.folderMoved = true;
    return made;
  }
  const HeldFolder* typeFolder = TypeFolder(item.type, &made.problem);
  if (!typeFolder) return made;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    ++counter;
    const String name = L::kCaption_File() + String::FromUInt(counter) + "." + item.extension;
    const String shown = FolderItem(typeFolder->Path()).Name() + "/" + name;
    int error = FileError::None;
    if (const auto identity = typeFolder->MakeFile(name, &error)) {
      // The kernel's own path, without a link the tool would refuse.
      made.path =
          String(toolio::OutputFileAnswer(typeFolder->RealPath().bytes() + "/" + name.bytes(), ForTheTool(*identity)));
      made.shown = shown;
      made_.insert_or_assign(shown.bytes(), Made{typeFolder, name, *identity});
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

bool SalvageOutput::RemoveIfHoldsNothing(const String& shown) const {
  const auto it = made_.find(shown.bytes());
  if (it == made_.end()) return false;
  const Made& made = it->second;
  return made.folder->HoldsOnlyZeros(made.name, made.identity) == true &&
         made.folder->RemoveFile(made.name, made.identity);
}
