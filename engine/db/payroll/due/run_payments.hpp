// The payments recorded against a pay run, as the balances read them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

struct PayrollRunPayment {
  std::optional<std::string> employee_id{};
  std::optional<std::string> liability{};  // account role word
  std::optional<std::string> account_id{};
  core::Amount amount = 0;
  bool reversed = false;
};

// The run's payments, with those of the reversed run it was copied from.
core::Result<std::vector<PayrollRunPayment>> payroll_run_payments(BooksContext& books,
                                                                  std::string_view run_id);

}  // namespace tavoro::db
