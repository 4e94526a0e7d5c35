/*
 * Turns the secret half of a pairing code into an AES-256-GCM cipher, seals and opens text with
 * it, and formats and normalises the code as people read and type it. derive_pairing_key checks
 * and decodes the 32 characters, hashes the label and the decoded bytes into a key and returns a
 * PairingCipher. That cipher's seal and open share one layout of nonce, ciphertext and tag, so a
 * change to one must be made in the other. Failures come back as an empty optional or an error
 * value.
 */
#include "etims-agent/pairing/pairing_key.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>

#include "core/base32.hpp"

namespace tavoro::etims {
namespace {

// Frees the OpenSSL context through unique_ptr, so the early returns in seal and open need no
// cleanup of their own.
struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

bool is_blank_byte(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

bool in_pairing_alphabet(std::string_view text) {
  return text.find_first_not_of(core::kCrockfordAlphabet) == std::string_view::npos;
}

// A 40-character code gives ten groups and nine hyphens, 49 characters. A length that is no
// multiple of 4 leaves a shorter last group, because substr stops at the end.
std::string grouped_pairing_code(std::string_view code) {
  std::string grouped;
  grouped.reserve(code.size() + code.size() / 4);
  for (std::size_t at = 0; at < code.size(); at += 4) {
    if (at > 0) grouped += '-';
    grouped.append(code.substr(at, 4));
  }
  return grouped;
}

std::optional<std::string> normalized_pairing_code(std::string_view typed) {
  std::string code;
  code.reserve(kPairingCodeChars);
  for (const char c : typed) {
    if (is_blank_byte(c) || c == '-') continue;
    code += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  // The length is checked after the separators are dropped, so they may stand anywhere in the
  // typed text and in any number.
  if (code.size() != kPairingCodeChars || !in_pairing_alphabet(code)) return std::nullopt;
  return code;
}

// Moving an array copies it, so the source still holds the key and is wiped here.
PairingCipher::PairingCipher(PairingCipher&& other) noexcept : key_(other.key_) {
  OPENSSL_cleanse(other.key_.data(), other.key_.size());
}

PairingCipher::~PairingCipher() {
  OPENSSL_cleanse(key_.data(), key_.size());
}

std::optional<std::vector<std::uint8_t>> PairingCipher::seal(std::span<const std::uint8_t> nonce,
                                                             std::string_view plaintext) const {
  // The context keeps GCM's default nonce length of 12 bytes, so OpenSSL would read 12 bytes
  // whatever the span's size.
  if (nonce.size() != kPairingNonceBytes) return std::nullopt;
  const CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) return std::nullopt;
  std::vector<std::uint8_t> sealed(nonce.begin(), nonce.end());
  // Room for all three parts at once: "abc" makes 12 + 3 + 16 = 31 bytes, with the ciphertext at
  // offset 12 and the tag at 15.
  sealed.resize(kPairingNonceBytes + plaintext.size() + kPairingTagBytes);
  int written = 0;
  int final_written = 0;
  // The order matters: the tag exists only after the final step, and && stops at the first call
  // that fails.
  const bool done = EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key_.data(),
                                       nonce.data()) == 1 &&
                    EVP_EncryptUpdate(context.get(), sealed.data() + kPairingNonceBytes, &written,
                                      reinterpret_cast<const unsigned char*>(plaintext.data()),
                                      static_cast<int>(plaintext.size())) == 1 &&
                    EVP_EncryptFinal_ex(context.get(), sealed.data() + kPairingNonceBytes + written,
                                        &final_written) == 1 &&
                    static_cast<std::size_t>(written + final_written) == plaintext.size() &&
                    EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kPairingTagBytes,
                                        sealed.data() + kPairingNonceBytes + plaintext.size()) == 1;
  if (!done) return std::nullopt;
  return sealed;
}

std::optional<SecretText> PairingCipher::open(std::span<const std::uint8_t> sealed) const {
  // Also keeps the unsigned subtraction below from wrapping. 28 bytes is the least accepted and
  // stands for an empty plaintext.
  if (sealed.size() < kPairingNonceBytes + kPairingTagBytes) return std::nullopt;
  const std::size_t text_bytes = sealed.size() - kPairingNonceBytes - kPairingTagBytes;
  const CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) return std::nullopt;
  // Sized once, so no growth leaves a copy of the keys behind.
  std::string plaintext(text_bytes, '\0');
  // OpenSSL takes the tag through a non-const pointer, so it gets a copy and not the caller's
  // const bytes.
  std::vector<std::uint8_t> tag(sealed.end() - kPairingTagBytes, sealed.end());
  int written = 0;
  int final_written = 0;
  // GCM's final step compares the tag with CRYPTO_memcmp, in constant time.
  const bool opened =
      EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key_.data(), sealed.data()) ==
          1 &&
      EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plaintext.data()), &written,
                        sealed.data() + kPairingNonceBytes, static_cast<int>(text_bytes)) == 1 &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kPairingTagBytes, tag.data()) == 1 &&
      EVP_DecryptFinal_ex(context.get(),
                          reinterpret_cast<unsigned char*>(plaintext.data()) + written,
                          &final_written) == 1;
  SecretText result(std::move(plaintext));
  // Decryption writes the plaintext before the tag is checked, so the text may leave only when the
  // final step succeeded.
  if (!opened) return std::nullopt;
  return result;
}

AgentResult<PairingCipher> derive_pairing_key(std::string_view secret_text) {
  const auto invalid = [] {
    return std::unexpected(EtimsAgentError::invalid_input(std::string(kInvalidPairingCode)));
  };
  if (secret_text.size() != kPairingSecretChars || !in_pairing_alphabet(secret_text)) {
    return invalid();
  }
  auto secret = core::crockford_decode(secret_text);
  // 32 characters of 5 bits are 160 bits, which is exactly 20 bytes.
  if (!secret || secret->size() != kPairingSecretBytes) return invalid();
  std::array<std::uint8_t, 32> key{};
  unsigned int key_bytes = 0;
  const std::unique_ptr<EVP_MD_CTX, DigestContextFree> digest(EVP_MD_CTX_new());
  const bool derived =
      digest && EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) == 1 &&
      EVP_DigestUpdate(digest.get(), kPairingLabel.data(), kPairingLabel.size()) == 1 &&
      EVP_DigestUpdate(digest.get(), secret->data(), secret->size()) == 1 &&
      EVP_DigestFinal_ex(digest.get(), key.data(), &key_bytes) == 1 && key_bytes == key.size();
  // Wiped before the result is looked at, so that a failed digest also leaves no decoded secret
  // behind.
  OPENSSL_cleanse(secret->data(), secret->size());
  if (!derived) return invalid();
  // The cipher takes its own copy of the key, so the local array can be wiped before returning.
  PairingCipher cipher(key);
  OPENSSL_cleanse(key.data(), key.size());
  return cipher;
}

}  // namespace tavoro::etims
