#include "db/hr/changes/settled_final_pay.hpp"

#include <string>
#include <variant>

#include "core/result.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

core::Status check_pay_date_before_settled_final_pay(BooksContext& books,
                                                     std::string_view employee_id,
                                                     std::string_view effective_date) {
  const SqlValue settled = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT 1 FROM exits WHERE employee_id=? AND status='settled' AND last_day>=? AND "
      "substr(last_day,1,7)=substr(?,1,7) LIMIT 1",
      {std::string(employee_id), std::string(effective_date), std::string(effective_date)}));
  if (std::holds_alternative<std::monostate>(settled)) return {};
  return std::unexpected(core::invalid_input(kFinalPaySettled));
}

}  // namespace tavoro::db
