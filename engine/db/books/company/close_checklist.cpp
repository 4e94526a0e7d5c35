// Computing the close checklist and keeping the tax-review mark. The
// reconciliations, stock counts, employees and pay runs are asked of the bank,
// stock, HR and payroll domains.
#include "db/books/company/close_checklist.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <variant>

#include "core/dates.hpp"
#include "core/enum_words.hpp"
#include "core/result.hpp"
#include "db/bank_links/bank_links.hpp"
#include "db/base/audit.hpp"
#include "db/base/device_events.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/business_profile.hpp"
#include "db/books/company/company.hpp"
#include "db/hr_links/hr_links.hpp"
#include "db/payroll_links/payroll_links.hpp"
#include "db/stock_links/stock_links.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditTaxesReviewed{kTaxesReviewedAction, kAuditOpen};

constexpr std::size_t kMonthBytes = 7;

// Has no lower date, so a new line left over from an earlier month still counts against this one.
constexpr std::string_view kLinesToReview =
    "SELECT COUNT(*) FROM statement_lines WHERE status='new' AND date<=?";

// An unarchived money account is listed once it has a daily row or a statement line on or before
// the period end, so an account first used later stays off the list. has_statements looks at lines
// of any date. The parameter is numbered because the one bound date is used twice.
constexpr std::string_view kChecklistMoneyAccounts =
    "SELECT a.id,a.name,EXISTS(SELECT 1 FROM statement_lines s WHERE s.money_account_id=a.id) AS "
    "has_statements FROM accounts a WHERE a.archived=0 AND a.role IN ('cash','bank','mobileMoney') "
    "AND (EXISTS(SELECT 1 FROM account_daily d WHERE d.account_id=a.id AND d.date<=?1) OR "
    "EXISTS(SELECT 1 FROM statement_lines s WHERE s.money_account_id=a.id AND s.date<=?1)) ORDER "
    "BY a.code";

// Takes the newest mark for the month; equal times are settled by device id and then seq, so the
// answer does not depend on row order. json_valid guards each json_extract because SQLite raises
// an error on malformed JSON, and one bad row would then fail the whole query.
constexpr std::string_view kNewestTaxesMark =
    "SELECT CASE WHEN json_valid(detail) THEN json_extract(detail,'$.reviewed') END AS reviewed "
    "FROM recon_events WHERE action=? AND (CASE WHEN json_valid(detail) THEN "
    "json_extract(detail,'$.month') END)=? ORDER BY at DESC,device_id DESC,seq DESC LIMIT 1";

// Dates are kept as ISO text, which sorts in date order, so the code below compares them as
// strings.
struct ClosePeriod {
  std::string start;
  std::string end;
  std::string month;
};

// Turns 2026-03-31 into start 2026-03-01 and month 2026-03. The end is kept as given: 2026-03-15
// has the same start and month but still ends on the 15th.
core::Result<ClosePeriod> close_period(std::string_view period_end) {
  std::string end = TAVORO_TRY(core::parse_iso_date(period_end));
  std::string month = end.substr(0, kMonthBytes);
  // Braced values are evaluated from left to right, so the start is built before `month` is moved
  // from. Putting `month` ahead of `start` in the struct would break this.
  return ClosePeriod{month + "-01", std::move(end), std::move(month)};
}

core::Result<std::int64_t> count_rows(BooksContext& books, std::string_view sql, SqlParams params) {
  const SqlValue value = TAVORO_TRY(query_scalar(books.connection, sql, params));
  // COUNT(*) gives an integer even when no row matches, so any other type is reported as a storage
  // error and not taken as 0.
  if (!std::holds_alternative<std::int64_t>(value)) return std::unexpected(core::storage_error());
  return std::get<std::int64_t>(value);
}

// A sum of counts or amounts, checked against the safe range of money.
core::Result<std::int64_t> checked_total(std::initializer_list<core::Wide> parts) {
  // Only the final total is checked, so parts may be negative and come in any order.
  core::Wide total = 0;
  for (const core::Wide part : parts) total += part;
  return core::safe_amount(total);
}

core::Result<std::vector<CloseAccount>> money_accounts(BooksContext& books,
                                                       const ClosePeriod& period) {
  const std::vector<RowMap> rows =
      TAVORO_TRY(query_all_rows(books.connection, kChecklistMoneyAccounts, {period.end}));
  std::vector<CloseAccount> accounts;
  accounts.reserve(rows.size());
  for (const RowMap& row : rows) {
    CloseAccount account;
    account.account_id = TAVORO_TRY(row_str(row, "id"));
    account.name = TAVORO_TRY(row_str(row, "name"));
    const std::int64_t has_statements = TAVORO_TRY(row_int(row, "has_statements"));
    account.has_statements = has_statements != 0;
    account.reconciled_to = TAVORO_TRY(reconciled_to(books, account.account_id));
    // Reconciled to 2026-04-10 covers a period ending 2026-03-31, while 2026-03-30 does not. An
    // account with no reconciled date is not done, whether or not it has statements.
    account.done = account.reconciled_to && *account.reconciled_to >= period.end;
    accounts.push_back(std::move(account));
  }
  return accounts;
}

core::Result<std::optional<CloseStock>> stock_part(BooksContext& books, const ClosePeriod& period) {
  const std::optional<StockCountStatus> status =
      TAVORO_TRY(stock_count_status(books, period.start, period.end));
  // Without tracked items the checklist has no stock part, and checks_of then leaves out the stock
  // check.
  if (!status || status->tracked_items == 0) return std::nullopt;
  return CloseStock{.tracked_items = status->tracked_items,
                    .counted_items = status->counted_items,
                    .last_count = status->last_count,
                    .oversold_items = status->oversold_items};
}

// Adds what a posted run still owes: net pay of employees, and everyone else.
core::Status add_run_balances(BooksContext& books, std::string_view run_id, ClosePayroll& payroll) {
  const std::vector<PayrollPayeeBalance> balances = TAVORO_TRY(payroll_run_balances(books, run_id));
  for (const PayrollPayeeBalance& balance : balances) {
    // Skips payees who are settled or overpaid, so one payee's overpayment does not lower what is
    // still owed to another.
    if (balance.outstanding <= 0) continue;
    // A reference into `payroll`, so the sums build up over all posted runs of the month. A
    // balance without an employee id goes to the statutory total.
    core::Amount& unpaid = balance.employee_id ? payroll.net_unpaid : payroll.statutory_unpaid;
    unpaid = TAVORO_TRY(core::add_amounts(unpaid, balance.outstanding));
  }
  return {};
}

core::Result<std::optional<ClosePayroll>> payroll_part(BooksContext& books,
                                                       const ClosePeriod& period) {
  ClosePayroll payroll;
  payroll.period = period.month;
  payroll.active_employees = TAVORO_TRY(active_employee_count(books, period.start, period.end));
  const std::vector<PayrollRunState> runs = TAVORO_TRY(payroll_runs_of_month(books, period.month));
  // Both must be missing to leave payroll out. Employees without a run keep the part, so that
  // checks_of can report the missing run.
  if (payroll.active_employees == 0 && runs.empty()) return std::nullopt;
  for (const PayrollRunState& run : runs) {
    // A draft is only counted and its balances are not read. Any other status counts as posted.
    if (run.status == "draft") {
      ++payroll.draft_runs;
      continue;
    }
    ++payroll.posted_runs;
    TAVORO_TRY(add_run_balances(books, run.id, payroll));
  }
  return payroll;
}

CloseCheck check_of(CloseCheckKind kind, std::int64_t open) {
  return CloseCheck{kind, open == 0, open};
}

// Builds the checks from the parts already in `list`, so those must be filled first. The inbox and
// taxes checks are there for every book; the other three appear only when the book has money
// accounts, stock or payroll to check.
core::Result<std::vector<CloseCheck>> checks_of(const CloseChecklist& list) {
  std::vector<CloseCheck> checks{check_of(CloseCheckKind::Inbox, list.to_review)};
  if (!list.accounts.empty()) {
    const auto open = std::ranges::count_if(list.accounts, [](const auto& a) { return !a.done; });
    checks.push_back(check_of(CloseCheckKind::Reconciled, open));
  }
  if (const auto& stock = list.stock) {
    // With 10 items tracked, 7 counted and 2 oversold, 10 - 7 + 2 leaves 5 open, so oversold items
    // keep the check open even after a full count.
    const std::int64_t uncounted = TAVORO_TRY(checked_total(
        {stock->tracked_items, -core::Wide{stock->counted_items}, stock->oversold_items}));
    checks.push_back(check_of(CloseCheckKind::Stock, uncounted));
  }
  if (const auto& pay = list.payroll) {
    const bool no_run = pay->active_employees > 0 && pay->posted_runs + pay->draft_runs == 0;
    // Counts things to do, not money: each kind of unpaid balance adds one whatever its size. Two
    // drafts with net pay still owed give 2 + 0 + 1 + 0 = 3; four employees and no run give 0 + 1
    // + 0 + 0 = 1.
    const std::int64_t payroll_open =
        TAVORO_TRY(checked_total({pay->draft_runs, no_run ? 1 : 0, pay->net_unpaid > 0 ? 1 : 0,
                                  pay->statutory_unpaid > 0 ? 1 : 0}));
    checks.push_back(check_of(CloseCheckKind::Payroll, payroll_open));
  }
  checks.push_back(
      CloseCheck{CloseCheckKind::Taxes, list.taxes_reviewed, list.taxes_reviewed ? 0 : 1});
  return checks;
}

core::Json serialize_account(const CloseAccount& account) {
  return core::Json{{"accountId", account.account_id},
                    {"name", account.name},
                    {"reconciledTo", optional_text_json(account.reconciled_to)},
                    {"hasStatements", account.has_statements},
                    {"done", account.done}};
}

core::Json serialize_stock(const std::optional<CloseStock>& stock) {
  if (!stock) return nullptr;
  return core::Json{{"trackedItems", stock->tracked_items},
                    {"countedItems", stock->counted_items},
                    {"lastCount", optional_text_json(stock->last_count)},
                    {"oversoldItems", stock->oversold_items}};
}

core::Json serialize_payroll(const std::optional<ClosePayroll>& payroll) {
  if (!payroll) return nullptr;
  return core::Json{
      {"period", payroll->period},          {"activeEmployees", payroll->active_employees},
      {"postedRuns", payroll->posted_runs}, {"draftRuns", payroll->draft_runs},
      {"netUnpaid", payroll->net_unpaid},   {"statutoryUnpaid", payroll->statutory_unpaid}};
}

core::Json serialize_check(const CloseCheck& check) {
  return core::Json{{"kind", std::string(core::enum_word(kCloseCheckKindWords, check.kind))},
                    {"done", check.done},
                    {"open", check.open}};
}

}  // namespace

core::Result<CloseChecklist> close_checklist(BooksContext& books, std::string_view period_end) {
  // The date is parsed before anything is read, so a malformed period end is refused without a
  // query.
  const ClosePeriod period = TAVORO_TRY(close_period(period_end));
  CloseChecklist list;
  const Company company = TAVORO_TRY(require_company(books));
  list.lock_date = company.lock_date;
  list.period_start = period.start;
  list.period_end = period.end;
  list.to_review = TAVORO_TRY(count_rows(books, kLinesToReview, {period.end}));
  list.accounts = TAVORO_TRY(money_accounts(books, period));
  list.stock = TAVORO_TRY(stock_part(books, period));
  list.payroll = TAVORO_TRY(payroll_part(books, period));
  const BusinessProfile profile = TAVORO_TRY(get_business_profile(books));
  // Reported for the caller only; the taxes check depends on the review mark and not on VAT
  // registration.
  list.vat_registered = profile.vat_registered;
  list.taxes_reviewed = TAVORO_TRY(read_taxes_reviewed(books, period.month));
  // A lock date later than the period end also locks the period; without a lock date it is open.
  list.locked = list.lock_date && *list.lock_date >= period.end;
  // Comes last because it reads the counts, accounts, stock, payroll and tax mark set above.
  list.checks = TAVORO_TRY(checks_of(list));
  return list;
}

core::Result<bool> read_taxes_reviewed(BooksContext& books, std::string_view month) {
  const SqlValue reviewed = TAVORO_TRY(query_scalar(
      books.connection, kNewestTaxesMark, {std::string(kTaxesReviewedAction), std::string(month)}));
  // SQLite's json_extract turns JSON true into the integer 1 and false into 0. Anything but an
  // integer 1 means not reviewed, which covers a mark without a `reviewed` value.
  const std::int64_t* flag = std::get_if<std::int64_t>(&reviewed);
  return flag != nullptr && *flag == 1;
}

core::Status mark_taxes_reviewed(BooksContext& books, std::string_view period_end, bool reviewed) {
  const ClosePeriod period = TAVORO_TRY(close_period(period_end));
  // kNewestTaxesMark looks up `month` and `reviewed` by these names, so renaming a key here means
  // changing the query too.
  const core::Json detail{{"month", period.month}, {"reviewed", reviewed}};
  const WriteBody mark = [&](BooksContext& inner) -> core::Status {
    TAVORO_TRY(require_company(inner));
    const bool already = TAVORO_TRY(read_taxes_reviewed(inner, period.month));
    // Repeating the current state writes neither an audit entry nor an event. Clearing a month
    // that was never marked is such a repeat, since no mark already reads as false. The test runs
    // inside the transaction, so it and the writes see the same state.
    if (already == reviewed) return {};
    TAVORO_TRY(write_audit_log(inner, kAuditTaxesReviewed, detail));
    // Shares the transaction with the audit entry, so a failure here is returned through the body
    // and not left as a half-made mark.
    return append_recon_event(inner, kTaxesReviewedAction, detail);
  };
  return write_transaction(books, mark);
}

core::Json serialize_close_checklist(const CloseChecklist& checklist) {
  core::Json accounts = core::Json::array();
  for (const CloseAccount& account : checklist.accounts)
    accounts.push_back(serialize_account(account));
  core::Json checks = core::Json::array();
  for (const CloseCheck& check : checklist.checks) checks.push_back(serialize_check(check));
  core::Json object = core::Json::object();
  object["periodStart"] = checklist.period_start;
  object["periodEnd"] = checklist.period_end;
  object["lockDate"] = optional_text_json(checklist.lock_date);
  object["locked"] = checklist.locked;
  object["toReview"] = checklist.to_review;
  object["accounts"] = std::move(accounts);
  // A missing stock or payroll part is written as null under its key, whereas its check is simply
  // absent from `checks`.
  object["stock"] = serialize_stock(checklist.stock);
  object["payroll"] = serialize_payroll(checklist.payroll);
  object["vatRegistered"] = checklist.vat_registered;
  object["taxesReviewed"] = checklist.taxes_reviewed;
  object["checks"] = std::move(checks);
  return object;
}

}  // namespace tavoro::db
