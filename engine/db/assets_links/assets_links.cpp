/*
 * Returns a view of literal SQL, valid for the program's whole life.
 */
#include "db/assets_links/assets_links.hpp"

namespace tavoro::db {

std::string_view asset_entries_sql() {
  return "SELECT id FROM entries WHERE source_ref='assets'";
}

}  // namespace tavoro::db
