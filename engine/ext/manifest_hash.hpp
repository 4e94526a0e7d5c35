// What the extension layer hashes and signs is written as canonical JSON
// first (RFC 8785: members sorted by UTF-16 code units, no white space,
// numbers in their ECMAScript form, integers exactly), so two texts that hold
// the same data give the same bytes here and wherever the package was signed.
#pragma once

#include <string>

#include "core/error.hpp"
#include "core/json.hpp"
#include "ext/manifest.hpp"

namespace tavoro::ext {

// The journal's canonical writer, which follows the same scheme, bounded only
// as deep as a JSON text the engine reads may nest. A value that no JSON text
// holds (a text that is not UTF-8, a number that is not finite) is refused
// rather than written some other way.
core::Result<std::string> canonical_json(const core::Json& value);

// 64 lower-case hexadecimal characters: the SHA-256 of the value's canonical
// JSON (the binding hash of an extension's settings is this of the settings).
core::Result<std::string> canonical_sha256(const core::Json& value);

// The manifest hash: canonical_sha256 of what the manifest writer gives, so
// it covers exactly the model's members under their key names, and two texts
// that differ only in spacing, key order or the notation of equal numbers hash
// alike.
core::Result<std::string> manifest_sha256(const Manifest& manifest);

}  // namespace tavoro::ext
