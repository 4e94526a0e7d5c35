// Who owes the business and whom it owes, and for how long: the open amount
// of each issued sales invoice as at a date, and the receivables and payables
// ageing built on such open amounts, five buckets by days past due.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/arg_record.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "core/ordering.hpp"
#include "db/base/books_context.hpp"
#include "db/books/money/dimension_report.hpp"

namespace tavoro::db {

// One issued invoice as at a date. Its receivable debit lines, grouped by
// dimension combination, weigh how its open amount spreads over dimensions.
struct OpenInvoice {
  std::string invoice_id;
  std::string contact_id;
  std::string issue_date;
  std::string due_date;
  std::vector<core::ProRataPart> weights;
  core::Amount net = 0;          // total less credits, never below 0
  core::Amount outstanding = 0;  // net less payments, never below 0
};

// Every invoice issued on or before the date whose entry is dated on or before
// it and still stands at it (fully settled ones included), by invoice id.
// Payments and credits count when dated on or before the date and still
// standing at it; an entry whose sync claim lost never counts.
core::Result<std::vector<OpenInvoice>> open_invoices_as_at(BooksContext& books,
                                                           std::string_view as_at);

inline constexpr std::size_t kAgeingBuckets = 5;

// 0 current (due on or after the date), 1 for 1-30 days overdue, 2 for 31-60,
// 3 for 61-90, 4 for 91 and more.
std::size_t ageing_bucket(std::int64_t days_overdue);

// {asAt, customers: [{contactId, customerName, buckets, outstanding}],
// outstanding}; customers by outstanding, largest first, then by name.
core::Result<core::Json> aged_receivables(BooksContext& books, std::string_view as_at);

struct PayablesQuery {
  std::string as_at;
  std::optional<std::string> contact_id;
  std::optional<DimensionFilter> dims;

  bool operator==(const PayablesQuery&) const = default;
};

constexpr auto record_fields(core::RecordTag<PayablesQuery>) {
  using R = PayablesQuery;
  return core::fields(core::member<&R::as_at, core::as_date>("asAt"),
                      core::member<&R::contact_id, core::as_identifier>("contactId"),
                      core::member<&R::dims, core::as_record<DimensionFilter>>("dims"));
}

// {asAt, suppliers: [{contactId, supplierName, current, days1To30, days31To60,
// days61To90, days90Plus, outstanding, credit, netPayable}], outstanding,
// credit, netPayable}, suppliers by contact id. With a dims filter only the
// bills' matching shares count: supplier credit and the payables held outside
// bills are left out.
core::Result<core::Json> aged_payables(BooksContext& books, const PayablesQuery& query);

// The name of a contact; "Contact not found" when there is none.
core::Result<std::string> contact_name(BooksContext& books, std::string_view contact_id);

}  // namespace tavoro::db
