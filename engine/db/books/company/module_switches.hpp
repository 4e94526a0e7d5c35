// The module switches over an open book: reading the stored switches and the
// book's pack, the feature test the dispatcher head and command bodies call, the
// Settings list, and previewing and applying a module change. The rules
// themselves are modules.hpp's; this file only reads rows and writes planned ones.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/modules.hpp"

namespace tavoro::db {

struct BooksContext;

// Nothing when on. An empty id passes without reading the book; an "x." id is
// the extension layer's; a built-in module fails with MODULE_OFF naming the first
// module found off, an unknown id with INVALID_INPUT "Unknown feature".
core::Status feature_enabled(BooksContext& ctx, std::string_view feature_id);

// Yes or no rather than failing; INVALID_INPUT "Unknown feature" for an id not
// in the module table (no "x." ids).
core::Result<bool> module_enabled(BooksContext& ctx, std::string_view module_id);

// The listModules reply: one ModuleState per module in table order.
core::Result<core::Json> list_modules(BooksContext& ctx);

// The change the request would make, or its refusal; writes nothing.
core::Result<ModuleChange> preview_module_change(BooksContext& ctx,
                                                 const ModuleChangeRequest& request);

// The body of setModuleEnabled, run inside the caller's write transaction: the
// approvals grant when approvals goes off, the planned switches with their own
// clock readings and the actor, the audit event modules.changed, and the leave
// types once leave is on.
core::Result<ModuleChange> apply_module_change(BooksContext& ctx,
                                               const ModuleChangeRequest& request);

// apply_module_change inside one write transaction: all of it or none.
core::Result<ModuleChange> set_module_enabled(BooksContext& ctx,
                                              const ModuleChangeRequest& request);

}  // namespace tavoro::db
