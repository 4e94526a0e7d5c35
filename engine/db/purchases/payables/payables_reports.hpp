// What the business owes its suppliers as the purchases ledger shows it: the
// bills due by a date, one supplier's statement over a period and every
// supplier's balance on the payables accounts. The ageing itself is the
// books' (agedPayables); both count over purchases_links' reckoning.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/arg_record.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/books/money/dimension_report.hpp"
#include "db/purchases_links/purchases_payables.hpp"

namespace tavoro::db {

inline constexpr std::string_view kStatementEndBeforeStart =
    "The statement end must be on or after its start";

// An object, or an array of the same values in this order.
struct SupplierStatementQuery {
  std::string contact_id;
  std::string from;
  std::string to;

  bool operator==(const SupplierStatementQuery&) const = default;
};

constexpr auto record_fields(core::RecordTag<SupplierStatementQuery>) {
  using R = SupplierStatementQuery;
  return core::list_fields(core::member<&R::contact_id, core::as_identifier>("contactId"),
                           core::member<&R::from, core::as_date>("from"),
                           core::member<&R::to, core::as_date>("to"));
}

struct SupplierStatementLine {
  std::string date;
  std::string entry_id;
  std::optional<std::string> bill_id;     // the bill the entry posts or reverses
  std::optional<std::string> payment_id;  // the supplier payment it posts or reverses
  std::string description;                // the entry's memo
  core::Amount amount = 0;                // positive when the debt grows
  core::Amount balance = 0;               // running, after this line

  bool operator==(const SupplierStatementLine&) const = default;
};

struct SupplierStatement {
  std::string contact_id;
  std::string supplier_name;
  core::Amount opening = 0;
  std::vector<SupplierStatementLine> lines;
  core::Amount closing = 0;
  core::Amount available_credit = 0;  // of the supplier's payments, as at `to`

  bool operator==(const SupplierStatement&) const = default;
};

// [{bill, outstandingAsAt, daysOverdue}]: the bills within the actor's branch
// scope (of the supplier, when named) standing at the end of `asAt`, due on or
// before it, whose open amount then (their share on `dims`, when given) is at
// least 1; by due date, then number.
core::Result<core::Json> bills_due(BooksContext& books, const PayablesQuery& query);

// The same bills, one row per due date for a reader that only counts and sums
// them: [{dueDate, count, outstandingAsAt, daysOverdue}], by due date.
core::Result<core::Json> bills_due_by_date(BooksContext& books, const PayablesQuery& query);

// The supplier's movements on the payables account from `from` to `to`, one
// line per entry in date and journal order, with the balance before and the
// running balance. `to` before `from` is INVALID_INPUT kStatementEndBeforeStart.
core::Result<SupplierStatement> supplier_statement(BooksContext& books,
                                                   const SupplierStatementQuery& query);

core::Json supplier_statement_json(const SupplierStatement& statement);

// [{contactId, name, phone, owed, columns}]: per contact, the negated sum of
// its lines on every payables account over all dates (within the filter),
// split into one {dimension, value} column per dimension of the kind asked
// for and then the unassigned one; by contact id.
core::Result<core::Json> supplier_balances(BooksContext& books,
                                           const DimensionReportOptions& options);

// billsDue, supplierStatement and supplierBalances.
BindingTable payables_bindings();

}  // namespace tavoro::db
