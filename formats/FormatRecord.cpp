/*
 * Writes a format as a CR-separated text record and splits such a record back into its name and
 * remaining lines. Text checks each outside value before adding it, because a stray line end would
 * start a new line and change what the record says. Split depends on the name line coming directly
 * after "filetype:".
 */
#include "formats/FormatRecord.h"

#include "core/StringRoutines.h"

namespace FormatRecord {

namespace {

const String kCR = String::FromChar(13);
const String kTabs = String::FromChar(9) + String::FromChar(9);

// Four printable ASCII characters: a Mac code as the record holds it. A file
// without one (four NULs) or with anything else gets no such line.
bool IsCode(const String& code) {
  if (code.bytes().size() != 4) return false;
  for (unsigned char c : code.bytes())
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

}  // namespace

bool Fits(const String& value, Field field) {
  for (unsigned char c : value.bytes()) {
    // Line ends, NUL (dropped by readers) and TAB (it begins lines of its own).
    if (c < 0x20 || c == 0x7F) return false;
    // A token may hold no blank, while a line value such as a name may.
    if (c == ' ' && field == Field::Token) return false;
  }
  return true;
}

// The limit counts bytes, so accented letters in UTF-8 use up more than one each.
bool NameFits(const String& name) { return name.bytes().size() <= kLongestName && Fits(name, Field::Line); }

bool ExtensionFits(const String& extension) {
  return extension.bytes().size() <= kLongestExtension && Fits(extension, Field::Line);
}

String Text(const String& name, const ExampleFacts& facts, const Identifiers& identifiers) {
  if (!NameFits(name)) return String();
  String lines;
  // An identifier that does not fit is left out by itself; the rest still make a record.
  for (const StartIdentifier& start : identifiers.starts)
    if (Fits(start.bytes, Field::Token))
      lines += "idtype: idfrom:" + String::FromInt(start.offset) + " id:" + start.bytes + kCR;
  for (const EndIdentifier& end : identifiers.ends) {
    if (!Fits(end.bytes, Field::Token)) continue;
    lines += "idlast: idextra:" + String::FromInt(end.extra) + kCR;
    lines += kTabs + "idto:-1" + kCR;
    lines += kTabs + "id:" + end.bytes + kCR;
  }
  // A record without identifiers could match nothing, so none is written and the caller gets "".
  if (lines.empty()) return String();
  String record = "filetype:" + kCR + "name:" + name + kCR;
  if (IsCode(facts.macType)) record += "type:" + facts.macType + kCR;
  if (IsCode(facts.macCreator)) record += "creator:" + facts.macCreator + kCR;
  if (!facts.extension.empty() && ExtensionFits(facts.extension)) record += "ext:" + facts.extension + kCR;
  record += "max:2048" + kCR + "app:Brackenmoor" + kCR;
  // The extra CR leaves an empty line that closes the record.
  return record + lines + kCR;
}

Stored Split(const String& record) {
  const String head = "filetype:" + kCR + "name:";
  const int64_t at = record.findExact(head);
  if (at <= 0) return {};
  // The head is 15 characters long, so when found at position 1 the name starts at 16.
  const String rest = record.mid(at + head.len());
  const int64_t end = rest.findExact(kCR);
  // With no CR left, all the remaining text is the name and there are no further lines.
  if (end <= 0) return {gKestrelmoorGlobals1::Str_MakeUTF(rest), String()};
  // For "Abc", CR and more, end is 4: the name is the first 3 characters and the rest starts at 5.
  // Replacing double CRs removes the closing empty line.
  return {gKestrelmoorGlobals1::Str_MakeUTF(rest.left(end - 1)), rest.mid(end + 1).replaceAllExact(kCR + kCR, kCR)};
}

}  // namespace FormatRecord
