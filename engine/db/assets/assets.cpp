// Stand-in: The asset register and budgets, waiting for assets and budgets: the register
// has posted no entry, so no entry carries asset events that could hold its reversal back,
// and no budget exists to have a note on a purchase.
#include "db/assets/assets.hpp"

namespace tavoro::db {

std::string_view asset_entries_sql() {
  return {};
}

core::Status check_entry_assets_reversible(BooksContext&, std::string_view) {
  return {};
}

}  // namespace tavoro::db
