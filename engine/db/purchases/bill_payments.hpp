// What settling statement lines asks of the purchases ledger: the open bills a
// money-out line may pay, and the supplier payment that pays them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/purchases/payments/supplier_payments.hpp"

namespace tavoro::db {

struct OpenBill {
  std::string id;
  std::optional<std::string> number;
  std::optional<std::string> supplier_number;  // the supplier's own number for the bill
  std::string contact_id;
  std::string issue_date;
  std::optional<std::string> due_date;
  core::Amount owed = 0;  // total less what was paid
};

// Every bill within the actor's branch scope whose status is open or partially
// paid, by due date and then number.
core::Result<std::vector<OpenBill>> list_open_bills(BooksContext& books);

}  // namespace tavoro::db
