// The budget record: its JSON in both directions, the rows of `budgets`, the
// months and month periods of a financial year, and the actual amount of an
// account over a period.
#include "db/budgets/record/budget_record.hpp"

#include <array>
#include <charconv>
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/named_rows.hpp"
#include "db/base/store.hpp"
#include "db/books/reports/period_sums.hpp"
#include "db/budgets/record/budget_math.hpp"

namespace tavoro::db {

namespace {

// Keeps a budget whole as one JSON text in the data column: store_budget writes it through
// budget_json, and list_budgets and load_budget parse it with read_budget. The year and fiscal
// start in that record give budget_fiscal_months its twelve month names, and budget_month_days
// turns a name into its first and last day. The sync functions rank two such texts without using
// the database. Failures leave early through TAVORO_TRY, and a missing budget is told apart from a
// damaged one by its error.
const AuditAction kAuditBudgetsSave{"budgets.save", kAuditOpen};

}  // namespace

// Lives in BudgetLine's own namespace so that argument-dependent lookup can find it through the
// tag. The keys must match those budget_line_json writes, or a written line could not be read
// back.
constexpr auto record_fields(core::RecordTag<BudgetLine>) {
  using R = BudgetLine;
  return core::fields(core::member<&R::account_id, core::as_text>("accountId"),
                      core::member<&R::month, core::as_text>("month"),
                      core::member<&R::branch, core::as_text>("branch"),
                      core::member<&R::amount, core::as_amount>("amount"));
}

// The enumerator's value is the index into kBudgetStatusWords, with no range check, so a new
// status needs its word at the same position.
std::string_view budget_status_word(BudgetStatus status) {
  return kBudgetStatusWords[static_cast<std::size_t>(status)];
}

core::Result<BudgetLine> read_budget_line(const core::Json& value) {
  return core::read_record<BudgetLine>(value);
}

core::Json budget_line_json(const BudgetLine& line) {
  core::Json out = core::Json::object();
  out["accountId"] = line.account_id;
  out["month"] = line.month;
  // Null rather than left out, so a written line has the same four keys with or without a branch.
  out["branch"] = line.branch ? core::Json(*line.branch) : core::Json(nullptr);
  out["amount"] = line.amount;
  return out;
}

// This object is what store_budget saves, so its keys are the stored format and must stay in step
// with what read_budget accepts.
core::Json budget_json(const Budget& budget) {
  core::Json lines = core::Json::array();
  for (const BudgetLine& line : budget.lines) lines.push_back(budget_line_json(line));
  core::Json out = core::Json::object();
  out["id"] = budget.id;
  out["familyId"] = budget.family_id;
  out["name"] = budget.name;
  out["year"] = budget.year;
  out["version"] = budget.version;
  out["versionSeries"] = budget.version_series;
  out["approvalEpoch"] = budget.approval_epoch;
  out["status"] = budget_status_word(budget.status);
  out["fiscalStart"] = budget.fiscal_start;
  out["lines"] = std::move(lines);
  out["note"] = budget.note ? core::Json(*budget.note) : core::Json(nullptr);
  return out;
}

core::Result<std::vector<Budget>> list_budgets(BooksContext& books,
                                               const std::optional<std::vector<std::string>>& ids) {
  std::vector<Budget> budgets;
  std::string sql = "SELECT data FROM budgets";
  std::vector<SqlValue> params;
  // No ids given means no WHERE clause and every budget; a given list narrows the query.
  if (ids) TAVORO_TRY(where_id_in(sql, params, "id", *ids));
  sql += " ORDER BY id";
  TAVORO_TRY(query_each_column_row(books.connection, sql, params,
                                   [&](const ColumnRow& row) -> core::Result<RowFlow> {
                                     const std::string_view data = TAVORO_TRY(row.text(0));
                                     // An unreadable row ends the callback with an error instead
                                     // of being skipped, so a damaged budget does not quietly
                                     // vanish from the list.
                                     Budget budget = TAVORO_TRY(read_budget(data));
                                     budgets.push_back(std::move(budget));
                                     return RowFlow::Continue;
                                   }));
  return budgets;
}

core::Result<Budget> load_budget(BooksContext& books, std::string_view id) {
  const SqlValue data = TAVORO_TRY(query_scalar(
      books.connection, "SELECT data FROM budgets WHERE id=?", {SqlValue(std::string(id))}));
  const auto* text = std::get_if<std::string>(&data);
  if (text == nullptr) {
    // An empty value means the query gave no data for this id, which the caller can answer for; a
    // value of another type than text is a storage error.
    if (std::holds_alternative<std::monostate>(data)) {
      return std::unexpected(core::invalid_input(kBudgetNotFound));
    }
    return std::unexpected(core::storage_error());
  }
  return read_budget(*text);
}

core::Status store_budget(BooksContext& books, const Budget& budget) {
  // The text is made before anything is written, so a failure here leaves the row as it was.
  const std::string data = TAVORO_TRY(compact_json_text(budget_json(budget)));
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO budgets(id,data) VALUES(?,?) ON CONFLICT(id) DO UPDATE SET "
                         "data=excluded.data",
                         {budget.id, data}));
  // The event leaves out the lines and the name. It is written after the upsert, so a failed
  // upsert returns before an event is recorded.
  core::Json detail = core::Json::object();
  detail["id"] = budget.id;
  detail["version"] = budget.version;
  detail["status"] = budget_status_word(budget.status);
  detail["note"] = budget.note ? core::Json(*budget.note) : core::Json(nullptr);
  return write_audit_log(books, kAuditBudgetsSave, detail);
}

// Twelve YYYY-MM names in order, starting at the month of the fiscal start in the budget's year.
// Year 2025 with 07-15 gives 2025-07 up to 2026-06, so a year may end in the next calendar year.
core::Result<std::vector<std::string>> budget_fiscal_months(const Budget& budget) {
  if (budget.fiscal_start.size() < 2) return std::unexpected(core::storage_error());
  const std::string first =
      budget_math::year_text(budget.year) + "-" + budget.fiscal_start.substr(0, 2);
  // Parsed only as a check: the value is dropped, and a start such as 13-01 fails here.
  TAVORO_TRY(budget_math::parse_month(first));
  std::vector<std::string> months;
  months.reserve(12);
  for (std::int64_t i = 0; i < 12; ++i) {
    std::string month = TAVORO_TRY(budget_math::shift_month(first, i));
    months.push_back(std::move(month));
  }
  return months;
}

namespace {

// The DD of MM-DD: the characters from the fourth on as a whole number of a
// day; anything else means the stored start is damaged.
core::Result<std::uint32_t> fiscal_start_day(std::string_view fiscal_start) {
  // Four characters leave at least one digit after the dash, and substr would throw on a text
  // shorter than three.
  if (fiscal_start.size() < 4) return std::unexpected(core::storage_error());
  const std::string_view digits = fiscal_start.substr(3);
  std::uint32_t day = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), day);
  // The end check refuses trailing characters: 07-1x stops at the x and fails, while 07-00 and
  // 07-32 parse but fall outside 1 to 31.
  if (error != std::errc() || end != digits.data() + digits.size() || day < 1 || day > 31) {
    return std::unexpected(core::storage_error());
  }
  return day;
}

// A start day the month does not have becomes its last day: 31 gives the 30th in April and the
// 28th in February 2025.
std::string clamped_day(const budget_math::Month& month, std::uint32_t day) {
  const std::uint32_t last = core::days_in_month(month.year, month.month);
  return core::format_date(core::CalendarDay{month.year, month.month, day < last ? day : last});
}

}  // namespace

// Only the day of fiscal_start is used; the month comes from the argument. Each period ends the
// day before the next one starts, so neighbours neither overlap nor leave a gap. With 07-15, month
// 2025-07 runs from 2025-07-15 to 2025-08-14.
core::Result<BudgetPeriod> budget_month_days(std::string_view fiscal_start,
                                             std::string_view month) {
  if (fiscal_start.size() < 2) return std::unexpected(core::storage_error());
  const std::uint32_t day = TAVORO_TRY(fiscal_start_day(fiscal_start));
  const budget_math::Month start = TAVORO_TRY(budget_math::parse_month(month));
  const std::string next_text = TAVORO_TRY(budget_math::shift_month(month, 1));
  const budget_math::Month next = TAVORO_TRY(budget_math::parse_month(next_text));
  BudgetPeriod period;
  period.from = clamped_day(start, day);
  // The next start is clamped before stepping back a day: with start day 31, January 2025 runs to
  // 02-27 and February starts on 02-28.
  period.to = TAVORO_TRY(core::day_before(clamped_day(next, day)));
  return period;
}

core::Result<core::Amount> budget_account_actual(BooksContext& books, std::string_view account_id,
                                                 core::AccountType type, std::string_view from,
                                                 std::string_view to,
                                                 const std::optional<std::string>& branch) {
  // From the account's period sums, a few look-ups however long its history,
  // where its lines were read one by one.
  DimensionFilter filter;
  // With no branch asked, the filter's branch stays unset.
  filter.branch_id = branch;
  const PeriodCut cut = cut_period(LedgerPeriod{std::string(from), std::string(to)});
  const core::Amount sum = TAVORO_TRY(account_movement(books, cut, account_id, filter));
  // The sum is signed by debit and credit; this turns it to the account's usual side, so sales
  // posted as -25000 come out as 25000.
  return core::normal_side_amount(type, sum);
}

core::Result<SyncedBudgetRank> synced_budget_rank(std::string_view data) {
  auto budget = read_budget(data);
  // The reader's own error is replaced, since a synced text that cannot be read is bad input.
  // synced_budget_replaces ranks the local text through here too, so damage there gives the same
  // error.
  if (!budget) return std::unexpected(core::invalid_input("Invalid synced budget"));
  return SyncedBudgetRank{budget->approval_epoch, budget->status};
}

// True when the arriving version should win, false when the local one should, and empty when epoch
// and status are equal and this rank cannot decide.
core::Result<std::optional<bool>> synced_budget_replaces(std::string_view arriving,
                                                         std::string_view local) {
  const SyncedBudgetRank theirs = TAVORO_TRY(synced_budget_rank(arriving));
  const SyncedBudgetRank ours = TAVORO_TRY(synced_budget_rank(local));
  // The epoch outranks the status: a draft of epoch 3 replaces an approved version of epoch 2.
  if (theirs.approval_epoch != ours.approval_epoch) {
    return std::optional<bool>(theirs.approval_epoch > ours.approval_epoch);
  }
  if (theirs.status != ours.status) {
    // The statuses differ here, so exactly one side is approved and that side wins.
    return std::optional<bool>(theirs.status == BudgetStatus::Approved);
  }
  return std::optional<bool>();
}

}  // namespace tavoro::db
