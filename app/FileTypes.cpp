#include "app/FileTypes.h"

namespace FileTypes {

FileType pDiskimage;
FileType pResult;
FileType pHtml;
FileType pTestFile;
FileType pTextPlain;
FileType pSpecialAny;
FileType pKestrelmoorVolumeArchive;

namespace {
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
  pKestrelmoorVolumeArchive = {"Kestrelmoor Volume Archive", ".dat", "volA", "qvTm", "application/octet-stream"};
}

const FileType* Find(const String& name) {
  for (const FileType* type : kAll) {
    if (!type->Name.empty() && type->Name == name) return type;
  }
  return nullptr;
}

std::vector<String> DialogFilters(const String& name) {
  const FileType* type = Find(name);
  if (!type) return {};
  const String filter = type->DialogFilter();
  if (filter.empty()) return {};
  return {filter};
}

}  // namespace FileTypes

std::vector<String> FileType::ExtensionList() const {
  std::vector<String> list;
  const int64_t count = Extensions.countFields(";");
  for (int64_t i = 1; i <= count; ++i) {
    const String extension = Extensions.nthField(";", i).trim();
    if (!extension.empty()) list.push_back(extension);
  }
  return list;
}

String FileType::DialogFilter() const {
  const std::vector<String> extensions = ExtensionList();
  if (extensions.empty()) return String();
  String patterns;
  for (const String& extension : extensions) {
    if (!patterns.empty()) patterns += " ";
    patterns += "*" + (extension.startsWith(".") ? extension : "." + extension);
  }
  return Name + " (" + patterns + ")";
}
