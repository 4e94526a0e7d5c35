// The practice summary. Statement matches, bills, purchase evidence, pay runs
// and the fiscal outbox belong to domains that may not have their tables in
// the book yet; each read leaves out what a missing table cannot hold.
#include "db/books/reports/practice_summary.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/schema_presence.hpp"
#include "db/base/store.hpp"
#include "db/books/company/books_today.hpp"
#include "db/books/company/business_profile.hpp"
#include "db/books/company/close_checklist.hpp"
#include "db/books/company/company.hpp"
#include "db/books/company/filed_kra_periods.hpp"
#include "db/books/money/caller_grant.hpp"
#include "db/payroll/payroll.hpp"

namespace tavoro::db {
namespace {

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
  std::string sql =
      "SELECT COUNT(*) FROM entry_lines l JOIN entries e ON e.id=l.entry_id "
      "JOIN (SELECT money_account_id AS account_id,MIN(date) AS first,MAX(date) AS last "
      "FROM statement_lines WHERE status<>'ignored' GROUP BY money_account_id) s "
      "ON s.account_id=l.account_id "
      "WHERE e.date>=s.first AND e.date<=min(s.last,?1)";
  sql += kLiveWork;
  const bool has_items = TAVORO_TRY(book_has_table(books.connection, "match_items"));
  if (has_items) {
    const bool has_groups = TAVORO_TRY(book_has_table(books.connection, "match_groups"));
    if (has_groups) {
      sql +=
          " AND NOT EXISTS(SELECT 1 FROM match_items mi JOIN match_groups mg ON mg.id=mi.group_id "
          "WHERE mi.entry_id=l.entry_id AND mi.line_no=l.line_no AND mg.status='confirmed')";
    }
  }
  return count_of(books, sql, {std::string(period_end)});
}

// The month's spending entries (?1 to ?2) with no receipt of any kind.
core::Result<std::int64_t> missing_receipts(BooksContext& books, std::string_view month_start,
                                            std::string_view period_end) {
  std::string sql =
      "SELECT COUNT(*) FROM entries e WHERE e.date>=?1 AND e.date<=?2 "
      "AND e.source IN ('manual','quick','import','bill')"
      " AND EXISTS(SELECT 1 FROM entry_state st WHERE st.entry_id=e.id AND st.live=1)"
      " AND EXISTS(SELECT 1 FROM entry_lines l JOIN accounts a ON a.id=l.account_id "
      "WHERE l.entry_id=e.id AND l.amount>0 AND a.type='expense')"
      " AND NOT EXISTS(SELECT 1 FROM attachments t WHERE t.entry_id=e.id)";
  const bool has_bills = TAVORO_TRY(book_has_table(books.connection, "bills"));
  if (has_bills) {
    sql +=
        " AND NOT EXISTS(SELECT 1 FROM bills b WHERE b.entry_id=e.id "
        "AND (b.attachment_id IS NOT NULL OR b.etims_purchase_id IS NOT NULL))";
  }
  const bool has_evidence = TAVORO_TRY(book_has_table(books.connection, "purchase_evidence"));
  if (has_evidence) {
    sql +=
        " AND NOT EXISTS(SELECT 1 FROM purchase_evidence p WHERE p.entry_id=e.id "
        "AND (p.invoice_ref IS NOT NULL OR p.informal_seller=1))";
  }
  return count_of(books, sql, {std::string(month_start), std::string(period_end)});
}

core::Result<core::Json> practice_bank(BooksContext& books, std::string_view month_start,
                                       std::string_view period_end) {
  const std::optional<RowMap> waiting = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT COALESCE(SUM(date<=?1),0) AS month,MIN(CASE WHEN date<=?1 THEN date END) AS oldest,"
      "COUNT(*) AS inbox FROM statement_lines WHERE status='new'",
      {std::string(period_end)}));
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
  return !due.run_id && (due.payee_kind == "liability" || due.payee_kind == "account") &&
         due.outstanding > 0;
}

core::Result<core::Json> practice_paye(BooksContext& books, std::string_view month) {
  core::Json paye = core::Json::object();
  std::int64_t runs = 0;
  std::int64_t this_month = 0;
  const bool has_runs = TAVORO_TRY(book_has_table(books.connection, "payroll_runs"));
  if (has_runs) {
    const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
        books.connection,
        "SELECT COUNT(*) AS runs,COALESCE(SUM(period=?1),0) AS this_month FROM payroll_runs "
        "WHERE entry_id IS NOT NULL AND reversal_entry_id IS NULL",
        {std::string(month)}));
    if (!row) return std::unexpected(core::storage_error());
    runs = TAVORO_TRY(row_int(*row, "runs"));
    this_month = TAVORO_TRY(row_int(*row, "this_month"));
  }
  core::Amount owed = 0;
  const PayrollDue* earliest = nullptr;
  std::vector<PayrollDue> dues;
  if (runs > 0) dues = TAVORO_TRY(payroll_due(books));
  for (const PayrollDue& due : dues) {
    if (!counted_due(due)) continue;
    owed = TAVORO_TRY(core::add_amounts(owed, due.outstanding));
    if (earliest == nullptr || due.due_date < earliest->due_date) earliest = &due;
  }
  paye["hasPayroll"] = runs > 0;
  paye["owed"] = owed;
  paye["dueDate"] = earliest ? core::Json(earliest->due_date) : core::Json(nullptr);
  paye["period"] = earliest ? core::Json(earliest->period) : core::Json(nullptr);
  paye["periodRunPosted"] = this_month > 0;
  return paye;
}

core::Result<core::Json> practice_etims(BooksContext& books) {
  core::Json etims{{"total", 0}, {"waiting", 0}, {"failed", 0}, {"oldestWaiting", nullptr}};
  const bool has_outbox = TAVORO_TRY(book_has_table(books.connection, "etims_outbox"));
  if (!has_outbox) return etims;
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT COUNT(*) AS total,"
      "COALESCE(SUM(state IN ('pending_etims','PENDING','SUBMITTED') AND error_code IS NULL),0) "
      "AS waiting,"
      "COALESCE(SUM(state='FAILED' OR (state<>'COMPLETED' AND error_code IS NOT NULL)),0) "
      "AS failed,"
      "MIN(CASE WHEN state IN ('pending_etims','PENDING','SUBMITTED') THEN created_at END) "
      "AS oldest FROM etims_outbox"));
  if (!row) return std::unexpected(core::storage_error());
  etims["total"] = TAVORO_TRY(row_int(*row, "total"));
  etims["waiting"] = TAVORO_TRY(row_int(*row, "waiting"));
  etims["failed"] = TAVORO_TRY(row_int(*row, "failed"));
  const std::optional<std::string> oldest = TAVORO_TRY(row_text(*row, "oldest"));
  etims["oldestWaiting"] = optional_text_json(oldest);
  return etims;
}

core::Result<core::Json> practice_filed(BooksContext& books) {
  core::Json filed = core::Json::array();
  const std::vector<FiledKraPeriod> filings = TAVORO_TRY(collect_filed_kra_periods(books));
  for (const FiledKraPeriod& filing : filings) {
    filed.push_back(core::Json{{"workingId", filing.working_id}, {"period", filing.period}});
  }
  return filed;
}

core::Status check_month_end(std::string_view period_end) {
  const std::string next_day = TAVORO_TRY(core::add_days(period_end, 1));
  if (!next_day.ends_with("-01")) {
    return std::unexpected(core::invalid_input("periodEnd must be the last day of a month"));
  }
  return {};
}

}  // namespace

core::Result<core::Json> practice_summary(BooksContext& books, std::string_view period_end) {
  const Company company = TAVORO_TRY(require_company(books));
  TAVORO_TRY(check_month_end(period_end));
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
  summary["locked"] = company.lock_date && period_end <= std::string_view(*company.lock_date);
  const BusinessProfile profile = TAVORO_TRY(get_business_profile(books));
  summary["vatRegistered"] = profile.vat_registered;
  // Each part the caller may not see stays null, in its place among the members.
  summary["taxesReviewed"] = nullptr;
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
