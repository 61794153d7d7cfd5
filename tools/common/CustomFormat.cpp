/*
 * Turns the text of a ledger into CustomFormat records, and a record back into text.
 * LoadLedgerFile reads the sealed bytes, has OpenLedger unseal them with the key and passes the
 * text to ParseLedgerText, which cuts it into entries and reads each line by line. The cut first
 * brings line ends to a carriage return, on which both the separator and the line parser depend.
 * Lines that match no known key are skipped; only a failed read or unsealing sets the error text.
 */
#include "tools/common/CustomFormat.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "base/Text.h"
#include "tools/common/Sigledger.h"

namespace ledger {

namespace {

// An entry begins only where both keys stand together; a "filetype:" line alone starts nothing.
constexpr std::string_view kSeparator = "filetype:\rname:";

// CRLF and LF both become one CR, and NUL bytes are dropped: "a\r\nb\n" gives "a\rb\r".
std::string normaliseLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\0') continue;
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(c == '\n' ? '\r' : c);
  }
  return out;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Value of a "key:value" token among the blank-separated tokens of a line.
std::optional<std::string_view> tokenValue(std::string_view line, std::string_view key) {
  size_t from = 0;
  while (from < line.size()) {
    while (from < line.size() && (line[from] == ' ' || line[from] == '\t')) ++from;
    size_t to = line.find_first_of(" \t", from);
    if (to == std::string_view::npos) to = line.size();
    std::string_view token = line.substr(from, to - from);
    // The key must open the token. In "idtype: idfrom:4 id:FFD8" the key "id:" passes over the
    // first two tokens and yields "FFD8".
    if (startsWith(token, key)) return token.substr(key.size());
    from = to;
  }
  return std::nullopt;
}

// A missing, malformed or out-of-range number counts as 0, so 2147483648 gives 0 and the pattern
// it belongs to is kept.
int32_t toInt32(std::optional<std::string_view> text) {
  if (!text) return 0;
  auto value = base::ParseI64(*text);
  if (!value || *value < INT32_MIN || *value > INT32_MAX) return 0;
  return static_cast<int32_t>(*value);
}

CustomFormat parseEntry(const LedgerEntry& entry) {
  CustomFormat format;
  format.name = entry.name;
  std::string_view rest = entry.body;
  bool pendingEnd = false;
  sig::EndIdentifier end;
  while (!rest.empty()) {
    size_t eol = rest.find('\r');
    std::string_view raw = rest.substr(0, eol);
    rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
    // RecordText indents the lines below "idlast:" with tabs; they match their keys only once
    // trimmed.
    std::string_view line = base::Trim(raw);
    if (line.empty()) continue;
    if (startsWith(line, "type:")) {
      format.type = std::string(line.substr(5));
    } else if (startsWith(line, "creator:")) {
      format.creator = std::string(line.substr(8));
    } else if (startsWith(line, "ext:")) {
      format.ext = std::string(line.substr(4));
    } else if (startsWith(line, "app:")) {
      format.app = std::string(line.substr(4));
    } else if (startsWith(line, "max:")) {
      // Zero, an unreadable number or more than 2^40 leaves maxKB at its previous value.
      if (auto kb = base::ParseU64(line.substr(4)); kb && *kb > 0 && *kb <= (uint64_t{1} << 40)) format.maxKB = *kb;
    } else if (startsWith(line, "idtype:")) {
      auto bytes = tokenValue(line, "id:");
      if (auto parsed = bytes ? sig::BytesFromHex(*bytes) : std::nullopt)
        format.starts.push_back({toInt32(tokenValue(line, "idfrom:")), std::move(*parsed)});
    } else if (startsWith(line, "idlast:")) {
      pendingEnd = true;
      end = {toInt32(tokenValue(line, "idextra:")), {}};
    } else if (startsWith(line, "id:")) {
      // An "id:" line counts only after an "idlast:" line, which supplies the extra value. The
      // flag is cleared even when the hex is bad, so a later "id:" cannot complete the same end.
      if (pendingEnd) {
        if (auto parsed = sig::BytesFromHex(line.substr(3))) {
          end.bytes = std::move(*parsed);
          format.ends.push_back(end);
        }
        pendingEnd = false;
      }
    }
  }
  return format;
}

}  // namespace

std::vector<LedgerEntry> SplitLedgerText(std::string_view plain, std::string* leading) {
  const std::string text = normaliseLineEnds(plain);
  std::vector<LedgerEntry> entries;
  size_t at = text.find(kSeparator);
  // Without a separator the position is npos, so the whole normalised text is handed out as
  // leading and no entry follows.
  if (leading) *leading = text.substr(0, at);
  while (at != std::string::npos) {
    const size_t from = at + kSeparator.size();
    const size_t next = text.find(kSeparator, from);
    std::string_view entry = std::string_view(text).substr(from, next == std::string::npos ? next : next - from);
    const size_t cr = entry.find('\r');
    // The views point into the local text, so name and body are copied out. "Foo\rext:foo\r" gives
    // the name "Foo" and the body "ext:foo\r".
    entries.push_back({std::string(entry.substr(0, cr)),
                       cr == std::string_view::npos ? std::string() : std::string(entry.substr(cr + 1))});
    at = next;
  }
  return entries;
}

std::vector<CustomFormat> ParseLedgerText(std::string_view plain) {
  std::vector<CustomFormat> formats;
  for (const LedgerEntry& entry : SplitLedgerText(plain)) formats.push_back(parseEntry(entry));
  return formats;
}

std::string RecordText(const CustomFormat& f) {
  std::string r = "filetype:\rname:" + f.name + "\r";
  if (!f.type.empty()) r += "type:" + f.type + "\r";
  if (!f.creator.empty()) r += "creator:" + f.creator + "\r";
  if (!f.ext.empty()) r += "ext:" + f.ext + "\r";
  r += "max:" + std::to_string(f.maxKB) + "\r";
  r += "app:" + f.app + "\r";
  for (const auto& s : f.starts)
    r += "idtype: idfrom:" + std::to_string(s.offset) + " id:" + sig::HexFromBytes(s.bytes) + "\r";
  for (const auto& e : f.ends) {
    r += "idlast: idextra:" + std::to_string(e.extra) + "\r";
    r += "\t\tidto:-1\r";
    r += "\t\tid:" + sig::HexFromBytes(e.bytes) + "\r";
  }
  r += "\r";
  return r;
}

std::vector<CustomFormat> LoadLedgerFile(const std::string& path, std::string_view key, std::string* error) {
  // Cleared first, so that a value left by an earlier call is not taken for the reason this open
  // failed.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // A file that does not exist is an empty ledger and no error; the error text stays untouched.
    if (errno == ENOENT) return {};
    if (error) *error = "cannot read " + path + ": " + std::strerror(errno);
    return {};
  }
  std::string sealed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto plain = OpenLedger(sealed, key);
  if (!plain) {
    if (error) *error = "the custom-format file " + path + " is damaged or was sealed with another key";
    return {};
  }
  return ParseLedgerText(*plain);
}

}  // namespace ledger
