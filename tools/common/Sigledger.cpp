/*
 * Seals a byte string with AES-256-GCM through OpenSSL's EVP interface and opens it again. Sealing
 * draws a random nonce, and the result is laid out as magic, nonce, ciphertext, tag; opening cuts
 * the same layout apart. Both directions share one cipher routine, and failures come back as an
 * empty optional.
 */
#include "tools/common/Sigledger.h"

#include <climits>
#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace ledger {

namespace {

constexpr std::string_view kMagic = "SLG1";
constexpr size_t kNonceLength = 12;
constexpr size_t kTagLength = 16;
constexpr size_t kOverhead = kMagic.size() + kNonceLength + kTagLength;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }
unsigned char* bytes(std::string& text) { return reinterpret_cast<unsigned char*>(text.data()); }

// One GCM pass. Encrypting fills `tag`; decrypting checks it and fails on any
// mismatch. The header is bound to the tag as additional data.
std::optional<std::string> gcm(bool encrypt, std::string_view input, std::string_view key, std::string_view nonce,
                               std::string& tag) {
  // EVP takes lengths as int, so a longer input would be cut by the casts below.
  if (input.size() > static_cast<size_t>(INT_MAX)) return std::nullopt;
  CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx) return std::nullopt;
  // The order matters: the cipher is chosen first, then the nonce length, and only then are key
  // and nonce loaded. EVP reads 32 key bytes without seeing a length, so callers check the key's
  // size beforehand.
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) != 1 ||
      EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce), encrypt ? 1 : 0) != 1)
    return std::nullopt;
  int length = 0;
  // A null output buffer marks these bytes as additional data, which must go in before the body.
  if (EVP_CipherUpdate(ctx.get(), nullptr, &length, bytes(kMagic), static_cast<int>(kMagic.size())) != 1)
    return std::nullopt;
  std::string out(input.size(), '\0');
  if (!input.empty() &&
      EVP_CipherUpdate(ctx.get(), bytes(out), &length, bytes(input), static_cast<int>(input.size())) != 1)
    return std::nullopt;
  if (!encrypt && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagLength, tag.data()) != 1)
    return std::nullopt;
  int tail = 0;
  unsigned char scratch[16];
  // When decrypting, this compares the tag, so plaintext is returned only after it matched. GCM
  // adds no padding, hence nothing lands in scratch.
  if (EVP_CipherFinal_ex(ctx.get(), scratch, &tail) != 1) return std::nullopt;
  if (encrypt) {
    tag.assign(kTagLength, '\0');
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagLength, tag.data()) != 1) return std::nullopt;
  }
  return out;
}

}  // namespace

std::optional<std::string> SealLedger(std::string_view plain, std::string_view key) {
  if (key.size() != kKeyLength) return std::nullopt;
  std::string nonce(kNonceLength, '\0');
  // A nonce repeated under one key would break GCM, so each call draws its own.
  if (RAND_bytes(bytes(nonce), static_cast<int>(nonce.size())) != 1) return std::nullopt;
  std::string tag;
  auto body = gcm(true, plain, key, nonce, tag);
  if (!body) return std::nullopt;
  return std::string(kMagic) + nonce + *body + tag;
}

std::optional<std::string> OpenLedger(std::string_view sealed, std::string_view key) {
  if (key.size() != kKeyLength) return std::nullopt;
  if (sealed.empty()) return std::string();
  if (sealed.size() < kOverhead || sealed.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  std::string_view nonce = sealed.substr(kMagic.size(), kNonceLength);
  // A 132-byte input has its body at byte 16, 132 - 32 = 100 bytes long, and its tag at 116.
  std::string_view body = sealed.substr(kMagic.size() + kNonceLength, sealed.size() - kOverhead);
  std::string tag(sealed.substr(sealed.size() - kTagLength));
  return gcm(false, body, key, nonce, tag);
}

}  // namespace ledger
