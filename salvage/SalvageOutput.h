#pragma once

#include <QDateTime>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "platform/FolderItem.h"
#include "platform/HeldFolder.h"
#include "platform/String.h"
#include "salvage/ExtractionDialogue.h"
#include "salvage/SalvageJob.h"

// Where a salvage writes: a folder "Salvage <long date>" made new inside the
// folder the user chose, one folder per file type in it, and in those the
// files File<n>.<extension>, numbered on across every salvage of a window.
//
// The chosen folder is held open from the moment it is checked (it must lie
// off the disk being read), and everything here is made relative to it: the
// output folder in the chosen one, the type folders in the output folder, the
// files in the type folders, each by its descriptor, never by a path looked
// up again. Every output file is made empty, with an exclusive create, before
// it goes to the extraction tool (which runs as root and fills it) named by
// its path and its identity, so the tool writes into that very file or into
// none. A path that no longer leads to the output folder (a mount gone from
// along it, or one come) ends the making of files.
class SalvageOutput {
 public:
  // "Salvage" and the long date of the moment, with every "/" and ":" as "_".
  static String FolderName(const QDateTime& now);

  // Makes the output folder inside the chosen folder, under FolderName or,
  // when that is taken, its first free variant ("... 1", "... 2"). None when
  // it cannot be made; problem then says why, for the user.
  static std::optional<SalvageOutput> Create(HeldFolder chosen, const QDateTime& now, String* problem);

  // The output folder as the user knows it (the chosen folder's path and the
  // output folder's name).
  FolderItem Folder() const { return FolderItem(output_->Path()); }
  // Whether the output folder is still where its path leads.
  bool StillAtItsPath() const { return output_->StillAtItsPath(); }

  // Makes the next output file for the item. counter is the window's running
  // number: raised before each name is tried, so the first file is File1.
  // The path of the file made is the answer for the tool (OutputFile.h).
  ExtractionDialogue::OutputFile MakeFile(const SalvageItem& item, uint64_t& counter);

  // Removes a file made here (by its shown name) when it is still the file
  // made and holds nothing of what was to be salvaged: no byte, or zeros
  // alone. True when it is gone.
  bool RemoveIfHoldsNothing(const String& shown) const;

 private:
  struct Made {
    const HeldFolder* folder;
    String name;
    HeldFolder::Identity identity;
  };

  SalvageOutput(HeldFolder chosen, HeldFolder output);
  // The item's type folder, made when missing; null (and why) when it cannot be.
  const HeldFolder* TypeFolder(const String& type, String* problem);

  std::unique_ptr<HeldFolder> chosen_;
  std::unique_ptr<HeldFolder> output_;
  std::map<std::string, std::unique_ptr<HeldFolder>> typeFolders_;
  std::map<std::string, Made> made_;  // by shown name
};
