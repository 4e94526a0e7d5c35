// What settling statement lines asks of the purchases ledger: the open bills a
// money-out line may pay, and the supplier payment that pays them. Supplier
// payments have not landed yet: until they do, one is refused with a sentence
// that says so.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::string_view kSupplierPaymentsNotYetRecorded =
    "Supplier payments come with purchases and can't be recorded from a statement line yet. Post "
    "this line to an account instead.";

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

struct BillAllocation {
  std::string bill_id;
  core::Amount amount = 0;
};

struct BillPaymentInput {
  std::string contact_id;
  std::string date;
  std::string money_account_id;
  core::Amount amount = 0;  // the whole payment; what no bill takes stays as supplier credit
  std::vector<BillAllocation> allocations;
  std::optional<std::string> reference;
};

// Records the supplier payment inside the caller's write; the id of its
// journal entry.
core::Result<std::string> record_bill_payment(BooksContext& books, const BillPaymentInput& input);

}  // namespace tavoro::db
