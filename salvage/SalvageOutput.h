#pragma once

#include <QDateTime>
#include <cstdint>
#include <optional>

#include "platform/FolderItem.h"
#include "platform/String.h"
#include "salvage/ExtractionDialogue.h"
#include "salvage/SalvageJob.h"

// Where a salvage writes: a folder "Salvage <long date>" made new inside the
// folder the user chose, one folder per file type in it, and in those the
// files File<n>.<extension>, numbered on across every salvage of a window.
//
// Every output file is made here, empty and with an exclusive create, before
// its path goes to the extraction tool (which runs as root and fills it),
// and only when the path it ends up at lies inside the output folder.
class SalvageOutput {
 public:
  // "Salvage" and the long date of the moment, with every "/" and ":" as "_".
  static String FolderName(const QDateTime& now);

  // Makes the output folder inside chosen, under FolderName or, when that is
  // taken, its first free variant ("... 1", "... 2"). None when it cannot be
  // made; problem then says why, for the user.
  static std::optional<SalvageOutput> Create(const FolderItem& chosen, const QDateTime& now, String* problem);

  const FolderItem& Folder() const { return folder_; }

  // Makes the next output file for the item. counter is the window's running
  // number: raised before each name is tried, so the first file is File1.
  ExtractionDialogue::OutputFile MakeFile(const SalvageItem& item, uint64_t& counter) const;

 private:
  SalvageOutput(FolderItem folder, String realPath) : folder_(std::move(folder)), realPath_(std::move(realPath)) {}
  // The item's type folder, made when missing; null (and why) when it cannot be.
  FolderItem TypeFolder(const String& type, String* problem) const;

  FolderItem folder_;
  String realPath_;  // the folder's path with every link resolved, as made
};
