// What the business owes its suppliers, reckoned once over the purchases
// tables below the books, so that the books' payables ageing and the purchases
// ledger's own reads (bills due, statements, payment runs) count alike: a
// bill's open amount as at a date and its share on chosen dimensions, the
// credit a supplier payment still held on a date, and the aged payables per
// supplier with the payables the journal holds outside bills and payments.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/arg_record.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/input_records.hpp"

namespace tavoro::db {

// The query of the payables ageing and the bills due: an object, or an array
// of the same values in this order.
struct PayablesQuery {
  std::string as_at;
  std::optional<std::string> contact_id;
  std::optional<DimensionFilter> dims;

  bool operator==(const PayablesQuery&) const = default;
};

constexpr auto record_fields(core::RecordTag<PayablesQuery>) {
  using R = PayablesQuery;
  return core::list_fields(core::member<&R::as_at, core::as_date>("asAt"),
                           core::member<&R::contact_id, core::as_identifier>("contactId"),
                           core::member<&R::dims, core::as_record<DimensionFilter>>("dims"));
}

// The branches a reader is held to: none for every branch. A bill without a
// branch lies outside a restricted scope.
using PayablesBranchScope = std::optional<std::span<const std::string>>;

inline constexpr std::size_t kPayablesBuckets = 5;

// 0 current (due on or after the date), 1 for 1-30 days past due, 2 for 31-60,
// 3 for 61-90, 4 for 91 and more.
std::size_t payables_bucket(std::int64_t days_past_due);

// True when the entry is dated on or before the date and no live reversal of
// it is dated on or before it.
core::Result<bool> entry_standing_at(BooksContext& books, std::string_view entry_id,
                                     std::string_view date);

// The bill's total less the allocations (gross, withheld tax included) of
// payments and credit uses standing at the end of the date; nothing when the
// bill's own entry did not stand then (a draft, a bill awaiting approval, one
// voided on or before the date, one issued after it). An unknown bill is
// INVALID_INPUT "Bill not found".
core::Result<std::optional<core::Amount>> bill_outstanding_at(BooksContext& books,
                                                              std::string_view bill_id,
                                                              std::string_view date);

// A bill standing at the end of a date, with its open amount then.
struct StandingBill {
  std::string id;
  std::string contact_id;
  std::string due_date;
  core::Amount outstanding = 0;
};

// Every bill standing at the end of the date (as bill_outstanding_at counts it,
// in one pass over the bills and one over the payments), by due date and
// number; of one supplier when named, and in the scope's branches only.
core::Result<std::vector<StandingBill>> bills_standing_at(
    BooksContext& books, std::string_view date, const std::optional<std::string>& contact_id,
    PayablesBranchScope scope);

// One bill line's weight in the dimension share: its net plus VAT and its own
// dimensions (absent ones fall back to the bill's).
struct PayableBillLine {
  core::Amount gross = 0;
  std::optional<std::string> branch_id;
  std::optional<std::string> department_id;
  std::optional<std::string> project_id;
};

// The part of `amount` that falls on the lines matching every dimension the
// filter names: line i's share is round(amount x S_i / total) less the previous
// one, S_i the running gross, worked in 128 bits, so the shares add up to the
// amount. No filter (or one naming nothing) is the amount itself. A quotient
// beyond 64 bits is STORAGE_ERROR; a share beyond the Money range INVALID_AMOUNT.
core::Result<core::Amount> dims_share_of_outstanding(std::span<const PayableBillLine> lines,
                                                     core::Amount total, core::Amount amount,
                                                     const std::optional<DimensionFilter>& filter);

// As above over the stored lines of the bill.
core::Result<core::Amount> bill_outstanding_for_dims(BooksContext& books, std::string_view bill_id,
                                                     core::Amount outstanding,
                                                     const std::optional<DimensionFilter>& filter);

// The credit the supplier payment held at the end of the date: its amount less
// what its own allocations settled of bills then standing and what its credit
// uses standing then drew (allocation less the tax they withheld, bills
// standing too). 0 for a credit use and for a payment not standing on the date.
// An unknown payment is INVALID_INPUT "Supplier payment not found".
core::Result<core::Amount> supplier_credit_as_at(BooksContext& books, std::string_view payment_id,
                                                 std::string_view date);

// The credit all of the supplier's payments held at the end of the date.
core::Result<core::Amount> available_supplier_credit(BooksContext& books,
                                                     std::string_view contact_id,
                                                     std::string_view date);

struct AgedPayable {
  std::string contact_id;
  std::string supplier_name;
  std::array<core::Amount, kPayablesBuckets> buckets{};
  core::Amount outstanding = 0;
  core::Amount credit = 0;
  core::Amount net_payable = 0;

  bool operator==(const AgedPayable&) const = default;
};

struct AgedPayables {
  std::string as_at;
  std::vector<AgedPayable> suppliers;  // by contact id
  core::Amount outstanding = 0;
  core::Amount credit = 0;
  core::Amount net_payable = 0;

  bool operator==(const AgedPayables&) const = default;
};

// Each supplier's open bills as at the date by days past due (with a dims
// filter only the bills' matching shares), and, without a filter, the credit
// their payments held and the payables posted to them outside bills and
// payments (openings, journals, and not their reversals): owed counts as
// current, a debit as credit. Suppliers come by contact id; one whose contact
// is missing is "Contact not found".
core::Result<AgedPayables> payables_by_contact(BooksContext& books, const PayablesQuery& query,
                                               PayablesBranchScope scope);

// {asAt, suppliers: [{contactId, supplierName, current, days1To30, days31To60,
// days61To90, days90Plus, outstanding, credit, netPayable}], outstanding,
// credit, netPayable}.
core::Json aged_payables_json(const AgedPayables& report);

}  // namespace tavoro::db
