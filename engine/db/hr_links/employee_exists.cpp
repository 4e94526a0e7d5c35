#include "db/hr_links/employee_exists.hpp"

#include <string>
#include <variant>

#include "core/result.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

core::Result<bool> employee_exists(BooksContext& books, std::string_view employee_id) {
  const SqlValue found =
      TAVORO_TRY(query_scalar(books.connection, "SELECT 1 FROM employees WHERE id=?",
                              {SqlValue(std::string(employee_id))}));
  return !std::holds_alternative<std::monostate>(found);
}

}  // namespace tavoro::db
