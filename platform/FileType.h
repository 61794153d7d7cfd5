#pragma once

#include <vector>

#include "platform/String.h"

// A document file type: its name (how the rest of the system refers to it),
// its extensions separated by ";", and the old platform's type and creator
// codes, kept as data (files carry them in extended attributes).
struct FileType {
  String Name;
  String Extensions;
  String MacType;
  String MacCreator;
  String MimeType;  // for the desktop; "" when the type has no standard one

  // The extensions one by one, each with its leading ".".
  std::vector<String> ExtensionList() const;
  // A file-dialog filter: "Name (*.ext *.ext2)"; "" for a type without
  // extensions (the dialog then shows every file).
  String DialogFilter() const;
};
