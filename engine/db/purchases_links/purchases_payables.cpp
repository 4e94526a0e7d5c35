/*
 * Reckons payables as at a chosen date by reading the purchases and journal tables anew on each
 * call and keeping no state between calls. A document counts when its entry is dated by then and
 * no live reversal is; open amounts and credits start from the document's full amount and are
 * reduced by the allocations that count on the same date. The ageing builds on this: standing
 * bills are cut to their dimension share, put in buckets by days past due, then joined by payment
 * credits and journal balances when no dimension is named. Sums go through range-checked helpers,
 * and the first error ends the call.
 */
#include "db/purchases_links/purchases_payables.hpp"

#include <map>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// The entries a live reversal dated on or before ?1 undoes: an entry stands at
// the end of ?1 when it is dated on or before ?1 and is not one of these. The
// date is compared as `+r.date` so SQLite reads the few reversals through their
// own index rather than every entry up to the date through the date index: a
// per-bill read of the whole journal made the bills due of a large book take
// minutes.
constexpr std::string_view kUndoneByCte =
    "undone(id) AS (SELECT r.reverses_id FROM entries r JOIN entry_state s ON "
    "s.entry_id=r.id AND s.live=1 WHERE r.reverses_id IS NOT NULL AND +r.date<=?1)";

// An absent filter is bound as SQL NULL, which the statements' "?2 IS NULL OR ..." conditions read
// as no restriction. A present but empty text is still a filter and matches only rows holding that
// empty text.
SqlValue payables_optional_text(const std::optional<std::string>& text) {
  if (!text) return std::monostate();
  return *text;
}

// Same NULL rule for a borrowed view; the text is copied, so the parameter does not depend on the
// caller's buffer.
SqlValue payables_optional_view(std::optional<std::string_view> text) {
  if (!text) return std::monostate();
  return std::string(*text);
}

// The sum is formed in the wide type and range-checked before it is stored, so it cannot overflow
// on the way. On an error the total keeps its former value.
core::Status add_payable(core::Amount& total, core::Amount amount) {
  total = TAVORO_TRY(core::safe_amount(core::Wide{total} + amount));
  return {};
}

// There is no floor at zero: taking 120 from 100 leaves -20. payables_outside_documents relies on
// this to turn the sign of journal lines.
core::Status subtract_payable(core::Amount& total, core::Amount amount) {
  total = TAVORO_TRY(core::safe_amount(core::Wide{total} - amount));
  return {};
}

// The range check applies to stored values too, so a number outside the money range ends the read
// with an error before it enters a sum.
core::Result<core::Amount> payables_amount(const RowMap& row, std::string_view column) {
  const std::int64_t value = TAVORO_TRY(row_int(row, column));
  return core::safe_amount(value);
}

// A filter object with none of its three ids set counts as no filter. Callers test this, not just
// the optional, before they split amounts or leave out credits.
bool names_a_dimension(const std::optional<DimensionFilter>& filter) {
  return filter && (filter->branch_id || filter->department_id || filter->project_id);
}

// A dimension the filter leaves out matches any line, while a named one must equal the line's own.
// A line with no project therefore fails a filter that names a project, and all the named
// dimensions must match together.
bool line_matches(const PayableBillLine& line, const DimensionFilter& filter) {
  const auto matches = [](const std::optional<std::string>& wanted,
                          const std::optional<std::string>& own) {
    return !wanted || own == wanted;
  };
  return matches(filter.branch_id, line.branch_id) &&
         matches(filter.department_id, line.department_id) &&
         matches(filter.project_id, line.project_id);
}

// Built-in division truncates towards zero, so the quotient is lowered by one when there is a
// remainder and the signs differ: -7 / 2 gives -3 and becomes -4. This keeps the rounding in
// dims_share_of_outstanding in one direction for negative amounts too. The denominator must not be
// zero.
core::Wide floor_divide(core::Wide numerator, core::Wide denominator) {
  core::Wide quotient = numerator / denominator;
  if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0))) --quotient;
  return quotient;
}

// An empty result is reported as a missing contact, a value of some type other than text as a
// storage error. One such supplier fails the whole ageing report, since the error is passed up.
core::Result<std::string> supplier_name(BooksContext& books, std::string_view contact_id) {
  const SqlValue name = TAVORO_TRY(query_scalar(
      books.connection, "SELECT name FROM contacts WHERE id=?", {std::string(contact_id)}));
  if (std::holds_alternative<std::monostate>(name)) {
    return std::unexpected(core::invalid_input("Contact not found"));
  }
  const auto* text = std::get_if<std::string>(&name);
  if (text == nullptr) return std::unexpected(core::storage_error());
  return *text;
}

// The credit each supplier payment (not a credit use) standing at the end of
// the date still held, of one supplier or one payment when named, by payment
// id.
struct PaymentCredit {
  // Lets payables_by_contact gather credits per supplier, as the map itself is keyed by payment.
  std::string contact_id;
  // Starts at the payment's full amount and is lowered by each use found in the second pass.
  core::Amount credit = 0;
};

// Works in two passes: the first loads the payments standing on the date at their full amount, the
// second takes off what was used. With a payment of 1000, an own allocation of 600 and a later
// credit use that allocated 300 with 15 withheld, the credit is 1000 - 600 - 285 = 115. If the
// bill behind the 600 did not stand on the date, that part is not taken off and stays as credit.
core::Result<std::map<std::string, PaymentCredit, std::less<>>> credits_as_at(
    BooksContext& books, std::string_view date, std::optional<std::string_view> contact_id,
    std::optional<std::string_view> payment_id) {
  // Both statements share these parameters by number: ?1 the date, which kUndoneByCte also
  // expects, ?2 the supplier and ?3 the payment.
  const std::vector<SqlValue> params{std::string(date), payables_optional_view(contact_id),
                                     payables_optional_view(payment_id)};
  std::map<std::string, PaymentCredit, std::less<>> credits;
  // A row with a source_payment_id is a use of another payment's credit, so it is kept out here;
  // counting it would show the same money as credit twice.
  const std::string payments_sql =
      "WITH " + std::string(kUndoneByCte) +
      " SELECT p.id,p.contact_id,p.amount FROM supplier_payments p JOIN entries e ON "
      "e.id=p.entry_id WHERE p.source_payment_id IS NULL AND e.date<=?1 AND p.entry_id NOT IN "
      "(SELECT id FROM undone) AND (?2 IS NULL OR p.contact_id=?2) AND (?3 IS NULL OR p.id=?3)";
  const auto add_payment = [&credits](RowMap&& row) -> core::Result<RowFlow> {
    const std::string_view id = TAVORO_TRY(row_str(row, "id"));
    const std::string_view contact = TAVORO_TRY(row_str(row, "contact_id"));
    const core::Amount amount = TAVORO_TRY(payables_amount(row, "amount"));
    credits.emplace(std::string(id), PaymentCredit{std::string(contact), amount});
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(books.connection, payments_sql, params, add_payment));
  // With no payment standing there is nothing to take uses from, so the second query is spared.
  if (credits.empty()) return credits;
  // What each payment's own allocations settled of bills standing then, and
  // what its credit uses standing then drew: their allocation less the tax
  // they withheld, when the bill stood too.
  const std::string used_sql =
      "WITH " + std::string(kUndoneByCte) +
      " SELECT a.payment_id AS payment_id,a.amount AS amount,0 AS withheld FROM bill_payments a "
      "JOIN supplier_payments p ON p.id=a.payment_id JOIN bills b ON b.id=a.bill_id JOIN entries "
      "be ON be.id=b.entry_id WHERE p.source_payment_id IS NULL AND be.date<=?1 AND b.entry_id "
      "NOT IN (SELECT id FROM undone) AND (?2 IS NULL OR p.contact_id=?2) AND (?3 IS NULL OR "
      "p.id=?3) "
      "UNION ALL SELECT u.source_payment_id,a.amount,COALESCE((SELECT SUM(c.amount) FROM "
      "withholding_certificates c WHERE c.entry_id=u.entry_id AND c.bill_id=a.bill_id),0) FROM "
      "supplier_payments u JOIN bill_payments a ON a.payment_id=u.id JOIN bills b ON "
      "b.id=a.bill_id JOIN entries ue ON ue.id=u.entry_id JOIN entries be ON be.id=b.entry_id "
      "WHERE u.source_payment_id IS NOT NULL AND ue.date<=?1 AND u.entry_id NOT IN (SELECT id "
      "FROM undone) AND be.date<=?1 AND b.entry_id NOT IN (SELECT id FROM undone) AND (?2 IS "
      "NULL OR u.contact_id=?2) AND (?3 IS NULL OR u.source_payment_id=?3)";
  const auto subtract_use = [&credits](RowMap&& row) -> core::Result<RowFlow> {
    const std::string_view id = TAVORO_TRY(row_str(row, "payment_id"));
    const auto found = credits.find(id);
    if (found == credits.end()) return RowFlow::Continue;  // the payment itself no longer stood
    const core::Amount amount = TAVORO_TRY(payables_amount(row, "amount"));
    const core::Amount withheld = TAVORO_TRY(payables_amount(row, "withheld"));
    // Withheld tax settles part of the bill without drawing on the credit, so it comes off the
    // allocation first. For a payment's own allocations the statement gives 0 here.
    const core::Amount used = TAVORO_TRY(core::safe_amount(core::Wide{amount} - withheld));
    TAVORO_TRY(subtract_payable(found->second.credit, used));
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(books.connection, used_sql, params, subtract_use));
  return credits;
}

// Per supplier, what the payables accounts hold for them from entries dated on
// or before the date that no bill or supplier payment owns (nor a reversal of
// one, however deep): positive when owed. The payables accounts' lines are
// walked in their account index, which holds each line's entry, so the lines of
// owned entries (nearly all of them) are passed over without reading a line or
// an entry; led by the lines' contact index, every line of every contact was read.
core::Result<std::vector<std::pair<std::string, core::Amount>>> payables_outside_documents(
    BooksContext& books, const PayablesQuery& query) {
  // The recursion follows reversals of reversals, and its UNION drops ids already found. Bills
  // without an entry are left out because a NULL in the set would make NOT IN true for no line at
  // all. CROSS JOIN makes SQLite start from the payables accounts, which keeps the walk in the
  // account index. A reversal of an unowned entry is unowned too, so its lines are summed with the
  // rest.
  const std::string sql =
      "WITH RECURSIVE owned(id) AS (SELECT entry_id FROM bills WHERE entry_id IS NOT NULL UNION "
      "SELECT entry_id FROM supplier_payments UNION SELECT r.id FROM entries r JOIN owned o ON "
      "r.reverses_id=o.id) "
      "SELECT l.contact_id,l.amount FROM accounts a CROSS JOIN entry_lines l ON "
      "l.account_id=a.id JOIN entries e ON e.id=l.entry_id WHERE a.role='payables' AND "
      "l.entry_id NOT IN (SELECT id FROM owned) AND l.contact_id IS NOT NULL AND e.date<=?1 AND "
      "(?2 IS NULL OR l.contact_id=?2) ORDER BY l.contact_id";
  std::vector<std::pair<std::string, core::Amount>> positions;
  const auto add = [&positions](RowMap&& row) -> core::Result<RowFlow> {
    const std::string_view contact_id = TAVORO_TRY(row_str(row, "contact_id"));
    const core::Amount amount = TAVORO_TRY(payables_amount(row, "amount"));
    // Comparing with the last contact is enough only because the rows come ordered by contact_id;
    // without that order a supplier could get several positions.
    if (positions.empty() || positions.back().first != contact_id) {
      positions.emplace_back(std::string(contact_id), 0);
    }
    // Payables lines are negative when the business owes, so subtracting turns the sign: lines of
    // -500 and 200 give 300 owed.
    TAVORO_TRY(subtract_payable(positions.back().second, amount));
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(books.connection, sql,
                            {query.as_at, payables_optional_text(query.contact_id)}, add));
  return positions;
}

}  // namespace

// The result indexes AgedPayable::buckets and the JSON keys, so it must stay below
// kPayablesBuckets. The upper bounds are inclusive: 30 days gives 1 and 31 gives 2.
std::size_t payables_bucket(std::int64_t days_past_due) {
  if (days_past_due <= 0) return 0;
  if (days_past_due <= 30) return 1;
  if (days_past_due <= 60) return 2;
  if (days_past_due <= 90) return 3;
  return 4;
}

// The first pass lists the bills at their full total and notes each one's position by id; the
// second takes the allocations off through that index, which avoids a payments query per bill. A
// fully paid bill stays in the list with 0 outstanding, so callers that want open bills must skip
// it.
core::Result<std::vector<StandingBill>> bills_standing_at(
    BooksContext& books, std::string_view date, const std::optional<std::string>& contact_id,
    PayablesBranchScope scope) {
  const std::vector<SqlValue> params{std::string(date), payables_optional_text(contact_id)};
  std::vector<StandingBill> bills;
  std::map<std::string, std::size_t, std::less<>> index;
  const std::string bills_sql =
      "WITH " + std::string(kUndoneByCte) +
      " SELECT b.id,b.contact_id,b.due_date,b.total,b.branch_id FROM bills b JOIN entries e ON "
      "e.id=b.entry_id WHERE e.date<=?1 AND b.entry_id NOT IN (SELECT id FROM undone) AND (?2 "
      "IS NULL OR b.contact_id=?2) ORDER BY b.due_date,b.number";
  const auto add_bill = [&](RowMap&& row) -> core::Result<RowFlow> {
    // The scope is applied before a bill enters the index, so allocations to bills outside it find
    // no match later. A scope that is present but empty admits no bill.
    if (scope) {
      const std::optional<std::string> branch = TAVORO_TRY(row_text(row, "branch_id"));
      bool inside = false;
      for (const std::string& allowed : *scope) inside = inside || (branch && *branch == allowed);
      if (!inside) return RowFlow::Continue;
    }
    const std::string_view id = TAVORO_TRY(row_str(row, "id"));
    const std::string_view contact = TAVORO_TRY(row_str(row, "contact_id"));
    const std::string_view due_date = TAVORO_TRY(row_str(row, "due_date"));
    StandingBill bill{std::string(id), std::string(contact), std::string(due_date)};
    bill.outstanding = TAVORO_TRY(payables_amount(row, "total"));
    // The current size is the position the bill is about to take, and its id must be read before
    // the bill is moved into the vector.
    index.emplace(bill.id, bills.size());
    bills.push_back(std::move(bill));
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(books.connection, bills_sql, params, add_bill));
  if (bills.empty()) return bills;
  // Allocations are gross, so the tax withheld from a bill counts as paid.
  const std::string paid_sql =
      "WITH " + std::string(kUndoneByCte) +
      " SELECT a.bill_id,a.amount FROM bill_payments a JOIN supplier_payments p ON "
      "p.id=a.payment_id JOIN entries e ON e.id=p.entry_id WHERE e.date<=?1 AND p.entry_id NOT "
      "IN (SELECT id FROM undone) AND (?2 IS NULL OR p.contact_id=?2)";
  const auto subtract_paid = [&](RowMap&& row) -> core::Result<RowFlow> {
    const std::string_view bill_id = TAVORO_TRY(row_str(row, "bill_id"));
    const auto found = index.find(bill_id);
    // The allocation belongs to a bill that was not listed, because it did not stand on the date
    // or lies outside the scope.
    if (found == index.end()) return RowFlow::Continue;
    const core::Amount amount = TAVORO_TRY(payables_amount(row, "amount"));
    TAVORO_TRY(subtract_payable(bills[found->second].outstanding, amount));
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(books.connection, paid_sql, params, subtract_paid));
  return bills;
}

// The rule of kUndoneByCte for a single entry; the two must agree, or one bill would count
// differently in the list and alone. An entry of 1 March reversed on 10 April stands at 31 March
// but not at 30 April. An unknown entry gives false.
core::Result<bool> entry_standing_at(BooksContext& books, std::string_view entry_id,
                                     std::string_view date) {
  const SqlValue found = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT 1 FROM entries e WHERE e.id=?1 AND e.date<=?2 AND NOT EXISTS(SELECT 1 FROM entries "
      "r JOIN entry_state s ON s.entry_id=r.id AND s.live=1 WHERE r.reverses_id=e.id AND "
      "r.date<=?2)",
      {std::string(entry_id), std::string(date)}));
  return !std::holds_alternative<std::monostate>(found);
}

// No value and 0 mean different things to a caller: the first says the bill did not stand on the
// date, the second that it stood and was fully settled.
core::Result<std::optional<core::Amount>> bill_outstanding_at(BooksContext& books,
                                                              std::string_view bill_id,
                                                              std::string_view date) {
  const std::optional<RowMap> bill = TAVORO_TRY(query_first_row(
      books.connection, "SELECT total,entry_id FROM bills WHERE id=?", {std::string(bill_id)}));
  if (!bill) return std::unexpected(core::invalid_input("Bill not found"));
  const std::optional<std::string> entry_id = TAVORO_TRY(row_text(*bill, "entry_id"));
  // A bill that has not been posted has no entry to test, so it is answered before the standing
  // check.
  if (!entry_id) return std::optional<core::Amount>();
  const bool standing = TAVORO_TRY(entry_standing_at(books, *entry_id, date));
  if (!standing) return std::optional<core::Amount>();
  core::Amount outstanding = TAVORO_TRY(payables_amount(*bill, "total"));
  const std::string sql =
      "WITH " + std::string(kUndoneByCte) +
      " SELECT a.amount FROM bill_payments a JOIN supplier_payments p ON p.id=a.payment_id JOIN "
      "entries e ON e.id=p.entry_id WHERE a.bill_id=?2 AND e.date<=?1 AND p.entry_id NOT IN "
      "(SELECT id FROM undone)";
  const auto subtract = [&outstanding](RowMap&& row) -> core::Result<RowFlow> {
    const core::Amount amount = TAVORO_TRY(payables_amount(row, "amount"));
    TAVORO_TRY(subtract_payable(outstanding, amount));
    return RowFlow::Continue;
  };
  // The shared reversal clause fixes ?1 as the date, so the bill id is bound second.
  TAVORO_TRY(
      query_each_row(books.connection, sql, {std::string(date), std::string(bill_id)}, subtract));
  return std::optional<core::Amount>(outstanding);
}

// Rounds the running total instead of each line, so no unit is lost or gained. For an amount of
// 100 on a total of 300 with three lines of 100, the cumulative values are 33, 67 and 100 and the
// shares 33, 34 and 33; a filter matching the first and last lines gets 66. The shares add up to
// the amount only when the lines' gross adds up to the total.
core::Result<core::Amount> dims_share_of_outstanding(std::span<const PayableBillLine> lines,
                                                     core::Amount total, core::Amount amount,
                                                     const std::optional<DimensionFilter>& filter) {
  if (!names_a_dimension(filter)) return amount;
  // Tested before the total, so a bill with a zero total and nothing open gives 0 and not an
  // error.
  if (amount == 0) return core::Amount{0};
  // An open amount on a zero total cannot be spread, and the division below would be by zero.
  if (total == 0) return std::unexpected(core::storage_error());
  // Adding half the total before a floor division rounds to the nearest unit.
  const core::Wide half = floor_divide(total, 2);
  core::Wide running = 0;
  core::Wide previous = 0;
  core::Wide share = 0;
  for (const PayableBillLine& line : lines) {
    running += line.gross;
    const core::Wide cumulative = floor_divide(core::Wide{amount} * running + half, total);
    if (cumulative > INT64_MAX || cumulative < INT64_MIN) {
      return std::unexpected(core::storage_error());
    }
    // The running gross and the previous value move on for lines that do not match as well;
    // otherwise the next matching line would take over their share.
    if (line_matches(line, *filter)) share += cumulative - previous;
    previous = cumulative;
  }
  return core::safe_amount(share);
}

// The caller supplies the open amount, reckoned for its own date, and only the total and the lines
// are read here. Without a named dimension it returns before any read, so an unknown bill is not
// noticed in that case.
core::Result<core::Amount> bill_outstanding_for_dims(BooksContext& books, std::string_view bill_id,
                                                     core::Amount outstanding,
                                                     const std::optional<DimensionFilter>& filter) {
  if (!names_a_dimension(filter)) return outstanding;
  const std::optional<RowMap> bill = TAVORO_TRY(query_first_row(
      books.connection, "SELECT total FROM bills WHERE id=?", {std::string(bill_id)}));
  if (!bill) return std::unexpected(core::invalid_input("Bill not found"));
  const core::Amount total = TAVORO_TRY(payables_amount(*bill, "total"));
  std::vector<PayableBillLine> lines;
  const auto add_line = [&lines](RowMap&& row) -> core::Result<RowFlow> {
    PayableBillLine line;
    const core::Amount net = TAVORO_TRY(payables_amount(row, "net"));
    const core::Amount vat = TAVORO_TRY(payables_amount(row, "vat"));
    // VAT belongs to the weight because the bill's total, the divisor of the share, is set against
    // these line amounts.
    line.gross = TAVORO_TRY(core::safe_amount(core::Wide{net} + vat));
    line.branch_id = TAVORO_TRY(row_text(row, "branch_id"));
    line.department_id = TAVORO_TRY(row_text(row, "department_id"));
    line.project_id = TAVORO_TRY(row_text(row, "project_id"));
    lines.push_back(std::move(line));
    return RowFlow::Continue;
  };
  // Line order decides which line gets the rounding unit, so ordering by line_no keeps the split
  // the same on each read. The fallback to the bill works per dimension: a line with its own
  // branch can still take the bill's project.
  TAVORO_TRY(query_each_row(
      books.connection,
      "SELECT l.net,l.vat,COALESCE(l.branch_id,b.branch_id) AS branch_id,"
      "COALESCE(l.department_id,b.department_id) AS department_id,"
      "COALESCE(l.project_id,b.project_id) AS project_id FROM bill_lines l JOIN bills b ON "
      "b.id=l.bill_id WHERE l.bill_id=? ORDER BY l.line_no",
      {std::string(bill_id)}, add_line));
  return dims_share_of_outstanding(lines, total, outstanding, filter);
}

// The payment is looked up first because credits_as_at returns an empty map both for an unknown id
// and for a payment that did not stand, and only the former is an error.
core::Result<core::Amount> supplier_credit_as_at(BooksContext& books, std::string_view payment_id,
                                                 std::string_view date) {
  const SqlValue found = TAVORO_TRY(query_scalar(
      books.connection, "SELECT 1 FROM supplier_payments WHERE id=?", {std::string(payment_id)}));
  if (std::holds_alternative<std::monostate>(found)) {
    return std::unexpected(core::invalid_input("Supplier payment not found"));
  }
  const auto credits = TAVORO_TRY(credits_as_at(books, date, std::nullopt, payment_id));
  const auto credit = credits.find(payment_id);
  return credit == credits.end() ? core::Amount{0} : credit->second.credit;
}

// A supplier with no standing payments, or an unknown contact id, gives 0 and not an error.
core::Result<core::Amount> available_supplier_credit(BooksContext& books,
                                                     std::string_view contact_id,
                                                     std::string_view date) {
  const auto credits = TAVORO_TRY(credits_as_at(books, date, contact_id, std::nullopt));
  core::Amount total = 0;
  for (const auto& [id, credit] : credits) TAVORO_TRY(add_payable(total, credit.credit));
  return total;
}

// Rows are created on first use, so a supplier appears only with a non-zero open bill, credit or
// outside balance. Each open amount goes into one bucket and into outstanding alike, which keeps
// the buckets adding up to outstanding.
core::Result<AgedPayables> payables_by_contact(BooksContext& books, const PayablesQuery& query,
                                               PayablesBranchScope scope) {
  std::map<std::string, AgedPayable, std::less<>> rows;
  const std::vector<StandingBill> bills =
      TAVORO_TRY(bills_standing_at(books, query.as_at, query.contact_id, scope));
  for (const StandingBill& bill : bills) {
    const core::Amount open =
        TAVORO_TRY(bill_outstanding_for_dims(books, bill.id, bill.outstanding, query.dims));
    // Skipped before the row is looked up, since the lookup alone would add an empty supplier to
    // the report. The amount can be zero because the bill is settled or because no line matches
    // the filter.
    if (open == 0) continue;
    // Counted from the due date to the report date, so it is negative for a bill not yet due: one
    // due on 1 March is 30 days past due at 31 March.
    const std::int64_t days = TAVORO_TRY(core::days_between(bill.due_date, query.as_at));
    AgedPayable& row = rows[bill.contact_id];
    TAVORO_TRY(add_payable(row.buckets[payables_bucket(days)], open));
    TAVORO_TRY(add_payable(row.outstanding, open));
  }
  // Credits and outside balances are whole-supplier amounts with no split over dimensions, so
  // setting them against a filtered share would distort the net.
  if (!names_a_dimension(query.dims)) {
    std::optional<std::string_view> contact;
    if (query.contact_id) contact = *query.contact_id;
    const auto credits = TAVORO_TRY(credits_as_at(books, query.as_at, contact, std::nullopt));
    for (const auto& [id, payment] : credits) {
      if (payment.credit == 0) continue;
      TAVORO_TRY(add_payable(rows[payment.contact_id].credit, payment.credit));
    }
    const auto outside = TAVORO_TRY(payables_outside_documents(books, query));
    for (const auto& [contact_id, owed] : outside) {
      if (owed == 0) continue;
      AgedPayable& row = rows[contact_id];
      // An outside balance has no due date to age by, so 500 owed goes to the current bucket. A
      // balance of -200 is subtracted from the credit and so raises it by 200.
      if (owed > 0) {
        TAVORO_TRY(add_payable(row.buckets[0], owed));
        TAVORO_TRY(add_payable(row.outstanding, owed));
      } else {
        TAVORO_TRY(subtract_payable(row.credit, owed));
      }
    }
  }
  AgedPayables report;
  report.as_at = query.as_at;
  report.suppliers.reserve(rows.size());
  // The map is ordered by contact id, which gives the report its order. The totals must be taken
  // from the row before it is moved into the list.
  for (auto& [contact_id, row] : rows) {
    row.contact_id = contact_id;
    row.supplier_name = TAVORO_TRY(supplier_name(books, contact_id));
    row.net_payable = TAVORO_TRY(core::safe_amount(core::Wide{row.outstanding} - row.credit));
    TAVORO_TRY(add_payable(report.outstanding, row.outstanding));
    TAVORO_TRY(add_payable(report.credit, row.credit));
    report.suppliers.push_back(std::move(row));
  }
  report.net_payable =
      TAVORO_TRY(core::safe_amount(core::Wide{report.outstanding} - report.credit));
  return report;
}

// The supplier list starts as an array, so a report without suppliers yields an empty list and not
// null.
core::Json aged_payables_json(const AgedPayables& report) {
  // The order must follow the numbering of payables_bucket, since the loop below pairs key and
  // amount by index alone.
  constexpr std::array<std::string_view, kPayablesBuckets> kBucketKeys{
      "current", "days1To30", "days31To60", "days61To90", "days90Plus"};
  core::Json suppliers = core::Json::array();
  for (const AgedPayable& row : report.suppliers) {
    core::Json json = core::Json::object();
    json["contactId"] = row.contact_id;
    json["supplierName"] = row.supplier_name;
    for (std::size_t i = 0; i < kPayablesBuckets; ++i) {
      json[std::string(kBucketKeys[i])] = row.buckets[i];
    }
    json["outstanding"] = row.outstanding;
    json["credit"] = row.credit;
    json["netPayable"] = row.net_payable;
    suppliers.push_back(std::move(json));
  }
  core::Json json = core::Json::object();
  json["asAt"] = report.as_at;
  json["suppliers"] = std::move(suppliers);
  json["outstanding"] = report.outstanding;
  json["credit"] = report.credit;
  json["netPayable"] = report.net_payable;
  return json;
}

}  // namespace tavoro::db
