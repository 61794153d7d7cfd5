#include "tools/common/Sigledger.h"

#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace ledger {

namespace {

constexpr size_t kIvLength = 16;
constexpr size_t kBlock = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::optional<std::string> run(bool encrypt, std::string_view input, std::string_view key, const unsigned char* iv) {
  CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx) return std::nullopt;
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, k, iv, encrypt ? 1 : 0) != 1) return std::nullopt;
  std::string out(input.size() + kBlock, '\0');
  int written = 0, tail = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_CipherUpdate(ctx.get(), o, &written, reinterpret_cast<const unsigned char*>(input.data()),
                       static_cast<int>(input.size())) != 1)
    return std::nullopt;
  if (EVP_CipherFinal_ex(ctx.get(), o + written, &tail) != 1) return std::nullopt;
  out.resize(static_cast<size_t>(written + tail));
  return out;
}

}  // namespace

std::optional<std::string> SealLedger(std::string_view plain, std::string_view key) {
  if (key.size() != kKeyLength) return std::nullopt;
  if (plain.empty()) return std::string();
  unsigned char iv[kIvLength];
  if (RAND_bytes(iv, sizeof iv) != 1) return std::nullopt;
  auto body = run(true, plain, key, iv);
  if (!body) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(iv), kIvLength) + *body;
}

std::optional<std::string> OpenLedger(std::string_view sealed, std::string_view key) {
  if (key.size() != kKeyLength) return std::nullopt;
  if (sealed.empty()) return std::string();
  if (sealed.size() < kIvLength + kBlock || (sealed.size() - kIvLength) % kBlock != 0) return std::nullopt;
  const auto* iv = reinterpret_cast<const unsigned char*>(sealed.data());
  return run(false, sealed.substr(kIvLength), key, iv);
}

}  // namespace ledger
