/*
 * Tells whether an invoice came from a switch by finding its id among the switch records; a failed
 * query is passed on as an error, not as false.
 */
#include "db/switching/switching.hpp"

#include <optional>
#include <string>

#include "core/result.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

core::Result<bool> invoice_brought_across(BooksContext& books, std::string_view invoice_id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT 1 FROM switch_records WHERE target_id=? AND kind='invoice'",
      {std::string(invoice_id)}));
  return row.has_value();
}

}  // namespace tavoro::db
