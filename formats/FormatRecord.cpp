#include "formats/FormatRecord.h"

#include "core/StringRoutines.h"

namespace FormatRecord {

namespace {

const String kCR = String::FromChar(13);
const String kTabs = String::FromChar(9) + String::FromChar(9);

bool HasCode(const String& code) { return !code.empty() && !code.equalsExactly(String(std::string(4, '\0'))); }

}  // namespace

String Text(const String& name, const ExampleFacts& facts, const Identifiers& identifiers) {
  if (identifiers.empty()) return String();
  String record = "filetype:" + kCR + "name:" + name + kCR;
  if (HasCode(facts.macType)) record += "type:" + facts.macType + kCR;
  if (HasCode(facts.macCreator)) record += "creator:" + facts.macCreator + kCR;
  if (!facts.extension.empty()) record += "ext:" + facts.extension + kCR;
  record += "max:2048" + kCR + "app:Brackenmoor" + kCR;
  for (const StartIdentifier& start : identifiers.starts)
    record += "idtype: idfrom:" + String::FromInt(start.offset) + " id:" + start.bytes + kCR;
  for (const EndIdentifier& end : identifiers.ends) {
    record += "idlast: idextra:" + String::FromInt(end.extra) + kCR;
    record += kTabs + "idto:-1" + kCR;
    record += kTabs + "id:" + end.bytes + kCR;
  }
  return record + kCR;
}

Stored Split(const String& record) {
  const String head = "filetype:" + kCR + "name:";
  const int64_t at = record.findExact(head);
  if (at <= 0) return {};
  const String rest = record.mid(at + head.len());
  const int64_t end = rest.findExact(kCR);
  if (end <= 0) return {gKestrelmoorGlobals1::Str_MakeUTF(rest), String()};
  return {gKestrelmoorGlobals1::Str_MakeUTF(rest.left(end - 1)), rest.mid(end + 1).replaceAllExact(kCR + kCR, kCR)};
}

}  // namespace FormatRecord
