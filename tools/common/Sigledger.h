#pragma once

#include <optional>
#include <string>
#include <string_view>

// The custom-format file's envelope, shared by the application (which writes
// and reads the file) and the scanner (which reads it).
//
// Sealed form: a random 16-byte IV, then the plain text enciphered with
// AES-256-CBC and PKCS#7 padding. The key is the 32 bytes of the key setting
// ("CustomFormatKey") taken as they are. An empty plain text is stored as an
// empty file, and an empty file opens as an empty text ("no records").
//
// Both calls return nullopt when the key is not exactly 32 bytes; OpenLedger
// also when the file is not a whole number of blocks after the IV or its
// padding is wrong (another key, a damaged file).
namespace ledger {

inline constexpr size_t kKeyLength = 32;
inline constexpr const char* kKeySetting = "CustomFormatKey";

std::optional<std::string> SealLedger(std::string_view plain, std::string_view key);
std::optional<std::string> OpenLedger(std::string_view sealed, std::string_view key);

}  // namespace ledger
