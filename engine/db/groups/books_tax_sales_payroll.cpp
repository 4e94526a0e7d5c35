// Group 3: books, tax, sales and payroll. Its bodies land with their domains;
// until then it serves only what is built: the batch of calls.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/batch.hpp"
#include "db/command_group.hpp"

namespace tavoro::db {

GroupOutcome serve_books_tax_sales_payroll(BooksContext& books, std::string_view method,
                                           std::span<const core::Json> args) {
  if (method == "batch") return std::optional<core::Json>(TAVORO_TRY(batch_command(books, args)));
  return std::optional<core::Json>{};
}

}  // namespace tavoro::db
