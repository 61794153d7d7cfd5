/*
 * Encodes and decodes with one shared keystream: the key text is hashed, the digest sets up the
 * cipher, and the data runs through it into a buffer of equal length.
 */
#include "platform/KeyedEncoding.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <memory>

namespace {

// Counter mode is its own inverse: encoding and decoding are one operation.
String applyKeystream(const String& data, const String& key) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(key.data()), key.bytes().size(), digest);
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  // The 32-byte digest is split: bytes 0 to 15 are the AES key, bytes 16 to 31 the starting
  // counter block.
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_ctr(), nullptr, digest, digest + 16) != 1) return String();
  std::string out(data.bytes().size(), '\0');
  int written = 0;
  // Empty input skips the cipher and gives an empty result.
  if (!data.empty() &&
      EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.len())) != 1)
    return String();
  return String::FromBytes(std::move(out));
}

}  // namespace

String KestrelmoorEncode(const String& data, const String& key) { return applyKeystream(data, key); }
String KestrelmoorDecode(const String& data, const String& key) { return applyKeystream(data, key); }
