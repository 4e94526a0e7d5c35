// The interface's copy of the engine's method catalogue: the registry rows (with
// whether anything serves each method yet), the grant labels, the built-in roles
// and the batch and branch-scope method lists, written as the TypeScript module
// apps/web/src/engine/catalogue.generated.ts.
#pragma once

#include <string>
#include <string_view>

namespace tavoro::tools {

// Where the module lives, relative to the source tree.
inline constexpr std::string_view kCatalogueModulePath =
    "apps/web/src/engine/catalogue.generated.ts";

// The whole text of the module, the same on every run.
std::string catalogue_source();

}  // namespace tavoro::tools
