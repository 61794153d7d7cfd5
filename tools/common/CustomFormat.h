#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/common/Identifier.h"

// Custom formats: the formats a user taught the application from example
// files, kept as records in the custom-format file (sealed by Sigledger.h).
//
// A record is a text of CR-ended lines:
//   filetype:
//   name:<name>
//   type:<4 chars>            (optional)
//   creator:<4 chars>         (optional)
//   ext:<extension>           (optional)
//   max:2048                  bound of the end search, in KB
//   app:<text>
//   idtype: idfrom:<offset> id:<bytes text>          one per start identifier
//   idlast: idextra:<extra>                          three lines per end identifier
//   <TAB><TAB>idto:-1
//   <TAB><TAB>id:<bytes text>
//   (empty line)
// The file's plain text is the records one after the other. Reading is lenient:
// LF or CRLF line ends, NUL bytes, blank lines and unknown lines are accepted,
// and an identifier whose bytes text does not read is dropped.
namespace ledger {

struct CustomFormat {
  std::string name;
  std::string type;
  std::string creator;
  std::string ext;
  std::string app;
  uint64_t maxKB = sig::kDefaultBoundKB;
  std::vector<sig::StartIdentifier> starts;
  std::vector<sig::EndIdentifier> ends;

  uint64_t boundBytes() const { return maxKB * 1024; }
  // A scanner can look for it: at least one start identifier.
  bool searchable() const { return !starts.empty(); }
};

// One entry of the plain text: the name after "filetype:" CR "name:" up to the
// next CR, and the rest of the entry after that CR (its other record lines).
struct LedgerEntry {
  std::string name;
  std::string body;
};

// The entries of a plain text, split at "filetype:" CR "name:" (the one
// splitter of every reader): NUL bytes are dropped and LF or CRLF line ends
// read as CR first. The text before the first entry, which readers ignore,
// goes to `leading` when it is given.
std::vector<LedgerEntry> SplitLedgerText(std::string_view plain, std::string* leading = nullptr);

std::vector<CustomFormat> ParseLedgerText(std::string_view plain);

// The record text of one format, ending in CR CR.
std::string RecordText(const CustomFormat& format);

// Reads and opens the custom-format file and parses it. A missing or empty
// file gives no formats. On a file that cannot be read, or that is damaged or
// sealed with another key, error is set and no formats are returned.
std::vector<CustomFormat> LoadLedgerFile(const std::string& path, std::string_view key, std::string* error = nullptr);

}  // namespace ledger
