#pragma once

#include <optional>
#include <string>
#include <string_view>

// The custom-format file's envelope, shared by the application (which writes
// and reads the file), the scanner's -c reader and the pattern tool: one codec
// for all three.
//
// Sealed form: the four bytes "SLG1", a random 12-byte nonce, the plain text
// enciphered with AES-256-GCM, and the 16-byte GCM tag over the "SLG1" header
// and the cipher text. Any change to the file, a truncation or another key
// makes OpenLedger refuse it, so a damaged file is never read as records.
//
// The key is the 32 bytes of the key setting ("CustomFormatKey") taken as
// they are. It is the same for every installation and ships in settings.ini:
// it keeps the records from being read or edited by accident and lets the
// readers tell a damaged file from a sound one, but it is no secret and the
// file has no confidentiality against anyone who has the program.
//
// A zero-byte file is the fresh file made before anything was saved and opens
// as an empty text ("no records"); sealing an empty text still writes a full
// envelope.
//
// Both calls return nullopt when the key is not exactly 32 bytes; OpenLedger
// also when the file is not a sound envelope sealed with that key.
namespace ledger {

inline constexpr size_t kKeyLength = 32;
inline constexpr const char* kKeySetting = "CustomFormatKey";

std::optional<std::string> SealLedger(std::string_view plain, std::string_view key);
std::optional<std::string> OpenLedger(std::string_view sealed, std::string_view key);

}  // namespace ledger
