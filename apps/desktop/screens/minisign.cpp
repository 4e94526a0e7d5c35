// Reading minisign files and checking their signatures through OpenSSL's EVP.
#include "desktop/screens/minisign.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "core/base64.hpp"

namespace tavoro::desktop::screens {
namespace {

// A public key carries the same two letters as a legacy signature, while a prehashed signature
// differs only in the case of the second letter, so comparisons must be case-sensitive.
constexpr std::string_view kKeyAlgorithm = "Ed";
constexpr std::string_view kLegacyAlgorithm = "Ed";
constexpr std::string_view kPrehashedAlgorithm = "ED";
constexpr std::size_t kAlgorithmBytes = 2;
constexpr std::size_t kBlake2b512Bytes = 64;

// Lets a `unique_ptr` release the OpenSSL object on every return path.
struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// The file's lines without their endings; one final line break is allowed.
std::vector<std::string_view> file_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // "a\nb\n" gives two lines, because `start` then equals the size and the loop ends. A further
  // blank line counts as a third, empty one, which the callers' exact line counts refuse.
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    // Without this, a file with Windows line ends would leave "\r" in the base64 text and in the
    // trusted comment.
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

// Copies the first `N` bytes, with `N` taken from the target, and ignores the rest. `from` must
// hold at least `N`; nothing here checks it, so callers compare sizes first.
template <std::size_t N>
void copy_bytes(std::string_view from, std::array<std::uint8_t, N>& to) {
  std::transform(from.begin(), from.begin() + N, to.begin(),
                 [](char c) { return static_cast<std::uint8_t>(c); });
}

// The span only borrows the text, which has to outlive it.
std::span<const unsigned char> as_bytes(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// Any failure inside OpenSSL counts as a signature that does not verify, so callers have a single
// negative answer to handle.
bool ed25519_verify(const std::array<std::uint8_t, kEd25519PublicKeyBytes>& public_key,
                    std::span<const std::uint8_t, kEd25519SignatureBytes> signature,
                    std::span<const unsigned char> message) {
  std::unique_ptr<EVP_PKEY, PkeyFree> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(), public_key.size()));
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!key || !ctx) return false;
  // The digest argument stays null because Ed25519 does its own hashing and OpenSSL accepts no
  // separate digest for it.
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  // Only 1 means verified: a mismatch gives 0 and other errors may be negative, so a plain truth
  // test would let an error pass as success.
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(),
                          message.size()) == 1;
}

std::optional<std::array<unsigned char, kBlake2b512Bytes>> blake2b512(std::string_view data) {
  std::array<unsigned char, kBlake2b512Bytes> digest{};
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_blake2b512(), nullptr) !=
          1 ||
      length != digest.size()) {
    return std::nullopt;
  }
  return digest;
}

}  // namespace

std::optional<MinisignPublicKey> parse_minisign_public_key(std::string_view file_text) {
  const std::vector<std::string_view> lines = file_lines(file_text);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrustedCommentPrefix)) return std::nullopt;
  const std::optional<std::string> raw = core::base64_decode_text(lines[1]);
  // The exact length is settled before anything is cut out, which is what allows the unchecked
  // copies below.
  if (!raw || raw->size() != kAlgorithmBytes + kMinisignKeyIdBytes + kEd25519PublicKeyBytes ||
      std::string_view(*raw).substr(0, kAlgorithmBytes) != kKeyAlgorithm) {
    return std::nullopt;
  }
  MinisignPublicKey key;
  const std::string_view rest = std::string_view(*raw).substr(kAlgorithmBytes);
  // `rest` holds the key id followed by the key; the size of the target array limits this copy to
  // the id.
  copy_bytes(rest, key.key_id);
  copy_bytes(rest.substr(kMinisignKeyIdBytes), key.key);
  return key;
}

// Expects four lines: untrusted comment, signature, trusted comment, global signature. It only
// takes the file apart; whether the signatures hold is decided in `minisign_verify`.
std::optional<MinisignSignature> parse_minisign_signature(std::string_view file_text) {
  const std::vector<std::string_view> lines = file_lines(file_text);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrustedCommentPrefix) ||
      !lines[2].starts_with(kTrustedCommentPrefix)) {
    return std::nullopt;
  }
  const std::optional<std::string> raw = core::base64_decode_text(lines[1]);
  const std::optional<std::string> global = core::base64_decode_text(lines[3]);
  // Both decoded lengths must match exactly, since `copy_bytes` relies on them for the signature
  // and the global signature.
  if (!raw || raw->size() != kAlgorithmBytes + kMinisignKeyIdBytes + kEd25519SignatureBytes ||
      !global || global->size() != kEd25519SignatureBytes) {
    return std::nullopt;
  }
  MinisignSignature signature;
  const std::string_view algorithm = std::string_view(*raw).substr(0, kAlgorithmBytes);
  // The legacy algorithm is recognised here rather than refused, so that `minisign_verify` can
  // report it as a fault of its own and not as an unreadable file.
  if (algorithm == kPrehashedAlgorithm) {
    signature.algorithm = MinisignAlgorithm::Prehashed;
  } else if (algorithm == kLegacyAlgorithm) {
    signature.algorithm = MinisignAlgorithm::Legacy;
  } else {
    return std::nullopt;
  }
  const std::string_view rest = std::string_view(*raw).substr(kAlgorithmBytes);
  copy_bytes(rest, signature.key_id);
  copy_bytes(rest.substr(kMinisignKeyIdBytes), signature.signature);
  // Stored without its prefix, because the global signature covers the comment's text alone.
  signature.trusted_comment = std::string(lines[2].substr(kTrustedCommentPrefix.size()));
  copy_bytes(*global, signature.global_signature);
  return signature;
}

// The order of the steps decides the fault: a legacy signature by another key is a `KeyMismatch`.
// The id only selects the key and proves nothing, so the signature check has to follow even when
// the ids agree.
std::expected<void, MinisignFault> minisign_verify(const MinisignPublicKey& key,
                                                   const MinisignSignature& signature,
                                                   std::string_view data) {
  if (signature.key_id != key.key_id) return std::unexpected(MinisignFault::KeyMismatch);
  if (signature.algorithm != MinisignAlgorithm::Prehashed) {
    return std::unexpected(MinisignFault::LegacyAlgorithm);
  }
  // A prehashed signature is made over the 64-byte BLAKE2b digest, so the digest and not `data`
  // goes to the Ed25519 check. A failed hash is treated like a bad signature.
  const auto digest = blake2b512(data);
  if (!digest || !ed25519_verify(key.key, signature.signature, *digest)) {
    return std::unexpected(MinisignFault::BadSignature);
  }
  // The trusted comment is signed together with the signature it follows.
  std::string global_message(signature.signature.begin(), signature.signature.end());
  global_message += signature.trusted_comment;
  // The message is the 64 raw signature bytes followed directly by the comment, so neither a
  // changed comment nor one taken from another signature passes.
  if (!ed25519_verify(key.key, signature.global_signature, as_bytes(global_message))) {
    return std::unexpected(MinisignFault::BadGlobalSignature);
  }
  return {};
}

}  // namespace tavoro::desktop::screens
