// The shared corpus of manifests that validation is held to: each case a JSON
// file beside this one naming its manifest (as raw text, or as a JSON Patch of
// base_manifest.json) and the exact findings it gives, in order.
#pragma once

#include <string_view>

namespace tavoro::ext::testing {

// The case files, joined; each is one JSON object.
std::string_view validation_corpus_text();
std::string_view validation_base_manifest_text();

}  // namespace tavoro::ext::testing
