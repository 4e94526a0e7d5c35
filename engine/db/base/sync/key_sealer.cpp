// The key is shared by the sealer's two halves and wiped when the book lets go
// of its sealer.
#include "db/base/sync/key_sealer.hpp"

#include <memory>
#include <optional>
#include <utility>

#include "core/base64.hpp"
#include "core/seal/chacha20_poly1305.hpp"

namespace tavoro::db {
namespace {

using core::seal::Bytes;
using core::seal::ByteView;

// The zero byte keeps the two parts apart: without it "ab" with "c" and "a" with "bc" would give
// the same bytes. A value sealed for one business and meta key does not open under another.
Bytes associated_data(std::string_view business_id, std::string_view meta_key) {
  Bytes out(business_id.begin(), business_id.end());
  out.push_back(0);
  out.insert(out.end(), meta_key.begin(), meta_key.end());
  return out;
}

// A view without ownership, so the text must outlive its use.
ByteView bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

MetaSealer key_meta_sealer(core::seal::SecretBytes key, std::string business_id,
                           core::seal::RandomFill random) {
  const auto shared = std::make_shared<const core::seal::SecretBytes>(std::move(key));
  MetaSealer sealer;
  sealer.seal = [shared, business_id, random = std::move(random)](
                    std::string_view meta_key,
                    std::string_view plain) -> core::Result<std::string> {
    if (shared->size() != kMetaSealingKeyBytes) {
      return std::unexpected(core::internal_error("The sealing key is not 32 bytes."));
    }
    // A fresh nonce is drawn for each call, since this cipher must not reuse one under the same
    // key. It is stored in front of the sealed bytes, where open reads it back.
    Bytes nonce(core::seal::kAeadNonceSize);
    random(nonce);
    const Bytes sealed = core::seal::aead_seal(shared->view(), nonce, bytes_of(plain),
                                               associated_data(business_id, meta_key));
    nonce.insert(nonce.end(), sealed.begin(), sealed.end());
    return core::base64_encode(nonce);
  };
  sealer.open = [shared, business_id](
                    std::string_view meta_key,
                    std::string_view sealed) -> core::Result<std::optional<std::string>> {
    const std::optional<Bytes> bytes = core::base64_decode(sealed);
    // The length is tested before the bytes are split, as taking a nonce from a shorter span is
    // undefined. A wrong key size, bad base64 and a failed authentication all give an empty
    // result, not an error.
    if (shared->size() != kMetaSealingKeyBytes || !bytes ||
        bytes->size() < core::seal::kAeadNonceSize + core::seal::kAeadTagSize) {
      return std::nullopt;
    }
    const ByteView all(*bytes);
    std::optional<Bytes> plain = core::seal::aead_open(
        shared->view(), all.first(core::seal::kAeadNonceSize),
        all.subspan(core::seal::kAeadNonceSize), associated_data(business_id, meta_key));
    if (!plain) return std::nullopt;
    std::string text(plain->begin(), plain->end());
    // Clears the intermediate copy; the returned text is the caller's to look after.
    core::seal::wipe(*plain);
    return text;
  };
  return sealer;
}

// Sealing fails with the given reason, while opening answers as for a value that cannot be read.
MetaSealer refusing_meta_sealer(core::EngineError reason) {
  MetaSealer sealer;
  sealer.seal = [reason](std::string_view, std::string_view) -> core::Result<std::string> {
    return std::unexpected(reason);
  };
  sealer.open = [](std::string_view, std::string_view) -> core::Result<std::optional<std::string>> {
    return std::nullopt;
  };
  return sealer;
}

}  // namespace tavoro::db
