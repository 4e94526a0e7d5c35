// What the payables ageing needs of the purchases ledger: each bill's open
// amount as at a date and the credit of supplier payments not yet applied.
// Bills and supplier payments have not landed, so there is neither yet; the
// purchases domain replaces this with its own reckoning.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/input_records.hpp"

namespace tavoro::db {

struct OpenBillPosition {
  std::string contact_id;
  std::string due_date;
  core::Amount outstanding = 0;  // with a filter, the share of the matching lines
};

struct SupplierCredit {
  std::string contact_id;
  core::Amount credit = 0;
};

// Bills of the supplier (or of every supplier) that count on the date, with
// their open amount: none before bills exist.
core::Result<std::vector<OpenBillPosition>> open_bill_positions(
    BooksContext& books, std::string_view as_at, const std::optional<std::string>& contact_id,
    const std::optional<DimensionFilter>& filter);

// Unapplied supplier payments as at the date: none before supplier payments exist.
core::Result<std::vector<SupplierCredit>> supplier_payment_credits(
    BooksContext& books, std::string_view as_at, const std::optional<std::string>& contact_id);

}  // namespace tavoro::db
