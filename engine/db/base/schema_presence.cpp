// The look-up of a table name in the book's schema.
#include "db/base/schema_presence.hpp"

#include <string>
#include <variant>

#include "core/result.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

core::Result<bool> book_has_table(Connection& connection, std::string_view table) {
  const SqlValue found = TAVORO_TRY(
      query_scalar(connection, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?",
                   {SqlValue(std::string(table))}));
  return !std::holds_alternative<std::monostate>(found);
}

}  // namespace tavoro::db
