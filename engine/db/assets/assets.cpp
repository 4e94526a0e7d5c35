// Stand-in: The asset register, waiting for assets: it has posted no entry, so no entry
// carries asset events that could hold its reversal back.
#include "db/assets/assets.hpp"

namespace tavoro::db {

std::string_view asset_entries_sql() {
  return {};
}

core::Status check_entry_assets_reversible(BooksContext&, std::string_view) {
  return {};
}

}  // namespace tavoro::db
