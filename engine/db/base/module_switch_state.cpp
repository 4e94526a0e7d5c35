// Reading the module switches a book holds: its `modules` rows and the pack of
// its company record. Below the domains, so that the extension layer can ask
// whether a module is on as the books do.
#include <variant>

#include "db/base/company_pack.hpp"
#include "db/base/modules.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

core::Result<StoredModuleSwitch> stored_switch_from_row(const RowMap& row) {
  const auto enabled = row.find("enabled");
  if (enabled == row.end() || !std::holds_alternative<std::int64_t>(enabled->second)) {
    return std::unexpected(core::storage_error());
  }
  StoredModuleSwitch stored;
  stored.enabled = std::get<std::int64_t>(enabled->second) != 0;
  stored.changed_at = TAVORO_TRY(row_text(row, "changed_at"));
  stored.changed_by = TAVORO_TRY(row_text(row, "changed_by"));
  return stored;
}

}  // namespace

core::Result<ModuleSwitchState> read_module_switch_state(BooksContext& ctx) {
  ModuleSwitchState state;
  const RowHandler collect = [&state](RowMap&& row) -> core::Result<RowFlow> {
    const std::string_view id = TAVORO_TRY(row_str(row, "id"));
    StoredModuleSwitch stored = TAVORO_TRY(stored_switch_from_row(row));
    state.stored.insert_or_assign(std::string(id), std::move(stored));
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(ctx.connection, "SELECT id,enabled,changed_at,changed_by FROM modules",
                            {}, collect));
  state.pack_id = company_pack_id(ctx);
  return state;
}

}  // namespace tavoro::db
