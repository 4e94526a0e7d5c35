// Reading the book's module switches for the feature test.
#include "db/neighbours/module_switches.hpp"

#include <variant>

#include "core/result.hpp"
#include "db/neighbours/books_company.hpp"
#include "db/store.hpp"

namespace tavoro::db {
namespace {

// Has no ORDER BY, so nothing that reads these rows may rely on their order.
constexpr std::string_view kStoredSwitches = "SELECT id,enabled,changed_at,changed_by FROM modules";

// Called once per row of the query; an error returned here ends the load, so one malformed row
// fails the whole state.
core::Result<RowFlow> add_stored_switch(ModuleSwitchState& state, const RowMap& row) {
  const std::string_view id = TAVORO_TRY(row_str(row, "id"));
  const auto enabled = row.find("enabled");
  // A NULL or text value is refused instead of being read as off.
  if (enabled == row.end() || !std::holds_alternative<std::int64_t>(enabled->second)) {
    return std::unexpected(storage_error());
  }
  // Only the integer 1 means on; 0 and other integers read as off.
  state.stored.insert_or_assign(
      std::string(id), StoredModuleSwitch{.enabled = std::get<std::int64_t>(enabled->second) == 1,
                                          .changed_at = TAVORO_TRY(row_text(row, "changed_at")),
                                          .changed_by = TAVORO_TRY(row_text(row, "changed_by"))});
  return RowFlow::Continue;
}

}  // namespace

core::Result<ModuleSwitchState> load_module_switch_state(BooksContext& books) {
  ModuleSwitchState state;
  TAVORO_TRY(query_each_row(books.connection, kStoredSwitches, {},
                            [&state](RowMap&& row) { return add_stored_switch(state, row); }));
  // Stored as a result, without TAVORO_TRY: a company record that can't be read does not fail the
  // load, and its error travels with the state to the switch rules.
  state.pack_id = company_pack_id(books);
  return state;
}

core::Status feature_enabled_in_book(BooksContext& books, std::string_view feature_id) {
  if (feature_id.empty()) return {};
  const ModuleSwitchState state = TAVORO_TRY(load_module_switch_state(books));
  return feature_enabled(state, feature_id, {});
}

}  // namespace tavoro::db
