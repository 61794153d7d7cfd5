/*
 * Holds the application's file types as globals and finds them by name. _Initialize assigns their
 * values and has to run before any lookup; DialogFilters builds on Find.
 */
#include "app/FileTypes.h"

#include "results/SavedResultsFormat.h"

namespace FileTypes {

FileType pDiskimage;
FileType pResult;
FileType pHtml;
FileType pTestFile;
FileType pTextPlain;
FileType pSpecialAny;
FileType pKestrelmoorVolumeArchive;

namespace {
// Pointers rather than copies, so a search sees what _Initialize assigns later.
const FileType* const kAll[] = {
    &pDiskimage, &pResult, &pHtml, &pTestFile, &pTextPlain, &pSpecialAny, &pKestrelmoorVolumeArchive};
}

void _Initialize() {
  pDiskimage = {"diskimage", ".dmg", "devi", "ddsk", "application/x-apple-diskimage"};
  pResult = {"Result", ".btr", "past", "Vnpd", ""};
  pHtml = {"html", ".html", "", "", "text/html"};
  pTestFile = {"TestFile", "", "", "", ""};
  pTextPlain = {"text/plain", ".asc;.ascii;.bas;.c;.class;.cp;.cpp;.h;.hp;.hpp;.i3;.java;.m2;.m3;.mak;.text;.txt",
                "TEXT", "????", "text/plain"};
  pSpecialAny = {"special/any", "", "????", "????", "application/octet-stream"};
  pKestrelmoorVolumeArchive = SavedResults::DocumentType();
}

const FileType* Find(const String& name) {
  for (const FileType* type : kAll) {
    // A type without a name is passed over, so an empty name finds nothing. The result points at a
    // global and must not be deleted.
    if (!type->Name.empty() && type->Name == name) return type;
  }
  return nullptr;
}

// An unknown name and a type without a filter both give an empty list, so a caller cannot tell
// them apart.
std::vector<String> DialogFilters(const String& name) {
  const FileType* type = Find(name);
  if (!type) return {};
  const String filter = type->DialogFilter();
  if (filter.empty()) return {};
  return {filter};
}

}  // namespace FileTypes
