// The practice summary. Statement matches, bills and purchase evidence, pay
// runs and the fiscal outbox are asked of the bank, purchases, payroll and tax
// domains.
#include "db/books/reports/practice_summary.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/bank_links/bank_links.hpp"
#include "db/base/store.hpp"
#include "db/books/company/books_today.hpp"
#include "db/books/company/business_profile.hpp"
#include "db/books/company/close_checklist.hpp"
#include "db/books/company/company.hpp"
#include "db/books/company/filed_kra_periods.hpp"
#include "db/books/money/caller_grant.hpp"
#include "db/payroll_links/payroll_links.hpp"
#include "db/purchases_links/purchases_links.hpp"
#include "db/tax_links/tax_links.hpp"

namespace tavoro::db {
namespace {

// Insists on an integer: a NULL or text value becomes a storage error instead of passing as zero.
// COUNT(*) yields 0 when nothing matches, so an empty book is a normal answer here.
core::Result<std::int64_t> count_of(BooksContext& books, const std::string& sql, SqlParams params) {
  const SqlValue value = TAVORO_TRY(query_scalar(books.connection, sql, params));
  const auto* number = std::get_if<std::int64_t>(&value);
  if (number == nullptr) return std::unexpected(core::storage_error());
  return *number;
}

// A live entry that is neither an opening balance nor a reversal.
constexpr std::string_view kLiveWork =
    " AND e.source<>'opening' AND e.reverses_id IS NULL"
    " AND EXISTS(SELECT 1 FROM entry_state st WHERE st.entry_id=e.id AND st.live=1)";

// Journal lines on money accounts with statements, inside each account's
// statement dates up to ?1 (the month's end), not in a confirmed match.
core::Result<std::int64_t> unmatched_book_lines(BooksContext& books, std::string_view period_end) {
  // The subquery gives one date range per money account, and the inner join drops accounts with no
  // statement lines. Ignored lines do not stretch the range. With lines from 2024-01-05 to
  // 2024-02-03 and a month end of 2024-01-31, entries dated 2024-01-05 to 2024-01-31 count. There
  // is no lower bound at the month's start, so lines left over from earlier months count too.
  std::string sql =
      "SELECT COUNT(*) FROM entry_lines l JOIN entries e ON e.id=l.entry_id "
      "JOIN (SELECT money_account_id AS account_id,MIN(date) AS first,MAX(date) AS last "
      "FROM statement_lines WHERE status<>'ignored' GROUP BY money_account_id) s "
      "ON s.account_id=l.account_id "
      "WHERE e.date>=s.first AND e.date<=min(s.last,?1)";
  sql += kLiveWork;
  const std::string_view matched = matched_book_lines_sql();
  // The fragment must yield pairs of entry id and line number without nulls: a (NULL, NULL) pair
  // would keep NOT IN from being true for any line, and the count would drop to zero. An empty
  // fragment adds no clause, so every line in range counts as unmatched.
  if (!matched.empty()) sql += " AND (l.entry_id,l.line_no) NOT IN (" + std::string(matched) + ")";
  return count_of(books, sql, {std::string(period_end)});
}

// The month's spending entries (?1 to ?2) with no receipt of any kind.
core::Result<std::int64_t> missing_receipts(BooksContext& books, std::string_view month_start,
                                            std::string_view period_end) {
  // Unlike the book lines, this count is bounded on both sides by the month. Spending means a
  // positive amount on an expense account, so an entry that only credits an expense is not asked
  // for a receipt. EXISTS counts an entry once however many expense lines it has.
  std::string sql =
      "SELECT COUNT(*) FROM entries e WHERE e.date>=?1 AND e.date<=?2 "
      "AND e.source IN ('manual','quick','import','bill')"
      " AND EXISTS(SELECT 1 FROM entry_state st WHERE st.entry_id=e.id AND st.live=1)"
      " AND EXISTS(SELECT 1 FROM entry_lines l JOIN accounts a ON a.id=l.account_id "
      "WHERE l.entry_id=e.id AND l.amount>0 AND a.type='expense')"
      " AND NOT EXISTS(SELECT 1 FROM attachments t WHERE t.entry_id=e.id)";
  const std::string_view evidenced = evidenced_entries_sql();
  // Evidence is either an attachment on the entry or an entry id listed by this fragment; one of
  // the two is enough.
  if (!evidenced.empty()) sql += " AND e.id NOT IN (" + std::string(evidenced) + ")";
  return count_of(books, sql, {std::string(month_start), std::string(period_end)});
}

// Mixes two scopes: the statement and book line counts reach back before the month, the missing
// receipts cover the month alone, and the inbox has no date limit.
core::Result<core::Json> practice_bank(BooksContext& books, std::string_view month_start,
                                       std::string_view period_end) {
  // A comparison gives 1 or 0 in SQLite, so SUM counts the lines up to the month's end; over no
  // rows it is NULL, hence the COALESCE. The CASE without ELSE hides later dates from MIN. New
  // lines on 2024-01-05 and 2024-02-03 give month 1, oldest 2024-01-05 and inbox 2 for January.
  const std::optional<RowMap> waiting = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT COALESCE(SUM(date<=?1),0) AS month,MIN(CASE WHEN date<=?1 THEN date END) AS oldest,"
      "COUNT(*) AS inbox FROM statement_lines WHERE status='new'",
      {std::string(period_end)}));
  // An aggregate without GROUP BY returns one row even on an empty table, so no row at all means
  // the read went wrong.
  if (!waiting) return std::unexpected(core::storage_error());
  core::Json bank = core::Json::object();
  bank["statementLines"] = TAVORO_TRY(row_int(*waiting, "month"));
  bank["bookLines"] = TAVORO_TRY(unmatched_book_lines(books, period_end));
  const std::optional<std::string> oldest = TAVORO_TRY(row_text(*waiting, "oldest"));
  bank["oldest"] = optional_text_json(oldest);
  bank["reviewInbox"] = TAVORO_TRY(row_int(*waiting, "inbox"));
  bank["missingReceipts"] = TAVORO_TRY(missing_receipts(books, month_start, period_end));
  return bank;
}

// The dues owed to one deduction body or one liability account over all runs.
bool counted_due(const PayrollDue& due) {
  // Dues tied to a single run are left out. A due that is settled or overpaid is skipped, so an
  // overpayment to one payee does not reduce what is owed to another.
  return !due.run_id && (due.payee_kind == "liability" || due.payee_kind == "account") &&
         due.outstanding > 0;
}

// What is owed covers all posted runs, while periodRunPosted looks at the given month alone, so
// hasPayroll can be true with periodRunPosted false.
core::Result<core::Json> practice_paye(BooksContext& books, std::string_view month) {
  core::Json paye = core::Json::object();
  const PostedRunCounts posted = TAVORO_TRY(posted_run_counts(books, month));
  core::Amount owed = 0;
  // Points into dues, which must therefore outlive it and stay unchanged once the loop has begun.
  const PayrollDue* earliest = nullptr;
  std::vector<PayrollDue> dues;
  // With no posted run the dues are not read: owed stays 0 and the date and period stay null.
  if (posted.runs > 0) dues = TAVORO_TRY(payroll_due(books));
  for (const PayrollDue& due : dues) {
    if (!counted_due(due)) continue;
    owed = TAVORO_TRY(core::add_amounts(owed, due.outstanding));
    // The strict comparison keeps the first listed due when dates tie. The due date and period
    // reported later come from this one due, so they belong together.
    if (earliest == nullptr || due.due_date < earliest->due_date) earliest = &due;
  }
  paye["hasPayroll"] = posted.runs > 0;
  paye["owed"] = owed;
  paye["dueDate"] = earliest ? core::Json(earliest->due_date) : core::Json(nullptr);
  paye["period"] = earliest ? core::Json(earliest->period) : core::Json(nullptr);
  paye["periodRunPosted"] = posted.of_month > 0;
  return paye;
}

// Describes the outbox as it stands now; the month asked for plays no part.
core::Result<core::Json> practice_etims(BooksContext& books) {
  const EtimsOutboxSummary outbox = TAVORO_TRY(etims_outbox_summary(books));
  return core::Json{{"total", outbox.total},
                    {"waiting", outbox.waiting},
                    {"failed", outbox.failed},
                    {"oldestWaiting", optional_text_json(outbox.oldest_waiting)}};
}

// Lists the collected filings of every period, in the order they arrive. No filings gives an empty
// array, which differs from the null of a caller without the grant.
core::Result<core::Json> practice_filed(BooksContext& books) {
  core::Json filed = core::Json::array();
  const std::vector<FiledKraPeriod> filings = TAVORO_TRY(collect_filed_kra_periods(books));
  for (const FiledKraPeriod& filing : filings) {
    filed.push_back(core::Json{{"workingId", filing.working_id}, {"period", filing.period}});
  }
  return filed;
}

core::Status check_month_end(std::string_view period_end) {
  // Adding a day leaves month lengths and leap years to the calendar code: 2028-02-28 leads to
  // 2028-02-29 and is refused, 2028-02-29 leads to 2028-03-01 and passes.
  const std::string next_day = TAVORO_TRY(core::add_days(period_end, 1));
  if (!next_day.ends_with("-01")) {
    return std::unexpected(core::invalid_input("periodEnd must be the last day of a month"));
  }
  return {};
}

}  // namespace

// The company is required before the date is checked, so a book without one answers "No company"
// whatever the date. An error in any section ends the whole call; no partly filled summary is
// returned.
core::Result<core::Json> practice_summary(BooksContext& books, std::string_view period_end) {
  const Company company = TAVORO_TRY(require_company(books));
  TAVORO_TRY(check_month_end(period_end));
  // Relies on the YYYY-MM-DD form: 2024-01-31 gives the month 2024-01 and the start 2024-01-01.
  const std::string month(period_end.substr(0, 7));
  const std::string month_start = month + "-01";
  const bool tax_view = caller_has_grant(books, "tax.view");
  core::Json summary = core::Json::object();
  summary["companyName"] = company.name;
  summary["packId"] = company.pack_id;
  summary["currency"] = company.currency;
  summary["fiscalYearStart"] = company.fiscal_year_start;
  summary["startDate"] = optional_text_json(company.start_date);
  summary["periodEnd"] = std::string(period_end);
  summary["today"] = TAVORO_TRY(books_today(books));
  summary["lockDate"] = optional_text_json(company.lock_date);
  // Dates in this form sort as text. The lock day itself is included, so a lock on 2024-01-31
  // covers January and one on 2024-01-30 does not.
  summary["locked"] = company.lock_date && period_end <= std::string_view(*company.lock_date);
  const BusinessProfile profile = TAVORO_TRY(get_business_profile(books));
  summary["vatRegistered"] = profile.vat_registered;
  // Each part the caller may not see stays null, in its place among the members.
  summary["taxesReviewed"] = nullptr;
  // False means the month's taxes are not reviewed, null that the caller may not know; the read is
  // skipped without the grant.
  if (tax_view) summary["taxesReviewed"] = TAVORO_TRY(read_taxes_reviewed(books, month));
  summary["bank"] = nullptr;
  if (caller_has_grant(books, "money.view")) {
    summary["bank"] = TAVORO_TRY(practice_bank(books, month_start, period_end));
  }
  summary["paye"] = nullptr;
  if (tax_view) summary["paye"] = TAVORO_TRY(practice_paye(books, month));
  summary["etims"] = nullptr;
  if (caller_has_grant(books, "sales.view")) summary["etims"] = TAVORO_TRY(practice_etims(books));
  summary["filed"] = nullptr;
  if (tax_view) summary["filed"] = TAVORO_TRY(practice_filed(books));
  return summary;
}

}  // namespace tavoro::db
