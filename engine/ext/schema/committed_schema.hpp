// The committed JSON Schema (draft 2020-12) of the block manifest, carried in
// the program (manifest_schema.json beside this file). The validator checks a
// manifest against it before reading it by shape; schema and readers agree
// key for key, except that the readers also take the array form of a record
// and the one-key-object form of a word, which the schema refuses.
#pragma once

#include <memory>
#include <string_view>

#include "core/json.hpp"

namespace tavoro::ext {

// The schema's `$id`, the one `$schema` a manifest may name.
inline constexpr std::string_view kManifestSchemaId =
    "https://tavoro.app/developers/schemas/block-manifest-1.json";

// The schema's text, as committed.
std::string_view committed_manifest_schema_text();

// The schema parsed on first use, once however many threads ask at once, and
// shared read-only from then on. A schema that is not JSON is a fault of the
// build: the first use stops the program.
std::shared_ptr<const core::Json> committed_manifest_schema();

}  // namespace tavoro::ext
