#include "ext/manifest_hash.hpp"

#include "core/canonical_json.hpp"
#include "core/json_text.hpp"
#include "core/result.hpp"
#include "core/sha256.hpp"

namespace tavoro::ext {

core::Result<std::string> canonical_json(const core::Json& value) {
  std::string text;
  // As deep as a manifest read from text may nest, so every manifest that
  // reads also hashes.
  TAVORO_TRY(core::append_canonical_json(value, text, core::kMaxJsonDepth));
  return text;
}

core::Result<std::string> canonical_sha256(const core::Json& value) {
  const std::string text = TAVORO_TRY(canonical_json(value));
  return core::to_hex_lower(core::sha256(text));
}

core::Result<std::string> manifest_sha256(const Manifest& manifest) {
  return canonical_sha256(manifest_to_value(manifest));
}

}  // namespace tavoro::ext
