/*
 * Joins the parallel lists of names and definitions into one text and splits such a text back into
 * lists. Each direction does its own cleaning, so a round trip can change the lists: empty names,
 * runs of CRs and repeated definitions do not come back as they were.
 */
#include "salvage/CustomFormatText.h"

#include <algorithm>

#include "core/LanguageStrings.h"
#include "core/StringRoutines.h"
#include "tools/common/CustomFormat.h"

namespace CustomFormatText {

namespace {

const String kCR = "\r";

// One pass may not be enough: four CRs become two, and only the next pass makes them one.
String collapseEmptyLines(String definition) {
  while (definition.findExact(kCR + kCR) > 0) definition = definition.replaceAllExact(kCR + kCR, kCR);
  return definition;
}

String safeName(const String& name) {
  if (name.empty()) return gKestrelmoorLanguageStrings::kCaption_Unknown();
  std::string bytes = name.bytes();
  std::replace_if(
      bytes.begin(), bytes.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; }, '.');
  return String::FromBytes(std::move(bytes));
}

}  // namespace

std::string Compose(const std::vector<String>& names, const std::vector<String>& definitions) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    // A name without a definition still gets its entry; definitions beyond the last name are not
    // written.
    const String definition = i < definitions.size() ? definitions[i] : String();
    text += "filetype:\rname:" + safeName(names[i]).bytes() + "\r" + definition.bytes() + "\r";
  }
  return text;
}

std::optional<Lists> Read(std::string_view plain) {
  std::string leading;
  const std::vector<ledger::LedgerEntry> entries = ledger::SplitLedgerText(plain, &leading);
  if (!leading.empty()) return std::nullopt;
  Lists lists;
  for (const ledger::LedgerEntry& entry : entries) {
    const String definition = collapseEmptyLines(String::FromBytes(entry.body));
    // Running backwards, an erase does not shift the entries still to be checked. Definitions A,
    // B, A end as B, A.
    for (size_t i = lists.definitions.size(); i-- > 0;) {
      if (lists.definitions[i] != definition) continue;
      lists.definitions.erase(lists.definitions.begin() + static_cast<std::ptrdiff_t>(i));
      lists.names.erase(lists.names.begin() + static_cast<std::ptrdiff_t>(i));
    }
    lists.definitions.push_back(definition);
    lists.names.push_back(gKestrelmoorGlobals1::Str_Asciify(String::FromBytes(entry.name)));
  }
  return lists;
}

}  // namespace CustomFormatText
