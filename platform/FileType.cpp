/*
 * Splits a type's semicolon-separated extensions into a list, dropping blank entries, and builds
 * the file-dialog filter from that same list.
 */
#include "platform/FileType.h"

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
    // The dot is added only where it is missing, so "txt" and ".txt" both give "*.txt".
    patterns += "*" + (extension.startsWith(".") ? extension : "." + extension);
  }
  return Name + " (" + patterns + ")";
}
