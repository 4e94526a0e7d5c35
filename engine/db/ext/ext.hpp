// What the module switches use of installed extensions: the feature test of an
// "x." id and the switched-on extensions whose packages require a module. The
// extension layer has not landed; until it does no extension is installed.
#pragma once

#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/base/modules.hpp"

namespace tavoro::db {

struct BooksContext;

// Passes when the extension is installed, switched on and its required blocks
// are on. With none installed: MODULE_OFF naming the id.
core::Status extension_feature_enabled(BooksContext& ctx, std::string_view feature_id);

// Installed extensions that are switched on and not uninstalled, with the
// feature ids their packages require. With none installed: empty.
core::Result<std::vector<SwitchedOnExtension>> switched_on_extensions(BooksContext& ctx);

}  // namespace tavoro::db
