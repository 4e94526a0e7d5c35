// The group rows of the parent's book: the set-up, the rate sets and the locks,
// their reads and the bodies that write them inside a caller's transaction.
#include "db/group/group_store.hpp"

#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/books/reports/account_balances.hpp"
#include "db/group/group.hpp"

namespace tavoro::db {
namespace {

// Reads and writes three kinds of group row in the parent's book: one set-up, one rate set per
// period end and one lock row per period end. Each writer turns its record into JSON text, upserts
// or stamps the row, then writes one audit event; a failing step returns its error before the
// later ones run. The writers open no transaction themselves, so the caller's must cover both row
// and event. The readers parse the stored text back, and load_group_view gathers them for
// group_view_value to turn into the reply.
const AuditAction kAuditGroupSetupSaved{"group.setup_saved", kAuditOpen};
const AuditAction kAuditGroupRatesSaved{"group.rates_saved", kAuditOpen};
const AuditAction kAuditGroupPeriodLocked{"group.period_locked", kAuditOpen};
const AuditAction kAuditGroupPeriodUnlocked{"group.period_unlocked", kAuditOpen};

// Both the read and the upsert use this one id, so the table's conflict rule replaces the set-up
// instead of adding a second.
constexpr std::string_view kSetupRowId = "group";

// An empty result is a valid answer, stored as a null name, so a save without a session still goes
// through.
std::optional<std::string> actor_name(const BooksContext& books) {
  if (!books.session_actor) return std::nullopt;
  return books.session_actor->name;
}

// Reads just the four columns that both lock queries select, so a caller wanting the stored
// consolidation must take "data" from the row itself. Both dates are parsed again, so a malformed
// one fails the read. A missing locked_by is allowed.
core::Result<GroupLock> read_lock_row(const RowMap& row) {
  GroupLock lock;
  const std::string_view start = TAVORO_TRY(row_str(row, "period_start"));
  const std::string_view end = TAVORO_TRY(row_str(row, "period_end"));
  const std::string_view locked_at = TAVORO_TRY(row_str(row, "locked_at"));
  lock.from = TAVORO_TRY(core::parse_iso_date(start));
  lock.to = TAVORO_TRY(core::parse_iso_date(end));
  lock.locked_at = std::string(locked_at);
  lock.locked_by = TAVORO_TRY(row_text(row, "locked_by"));
  return lock;
}

}  // namespace

core::Result<std::optional<GroupSetupRow>> load_group_setup(BooksContext& books) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT data,changed_at,changed_by FROM group_setup WHERE id=?",
      {SqlValue(std::string(kSetupRowId))}));
  // No row means no group has been set up yet, which is an empty result and not an error.
  if (!row) return std::optional<GroupSetupRow>();
  GroupSetupRow loaded;
  const std::string_view data = TAVORO_TRY(row_str(*row, "data"));
  loaded.setup = TAVORO_TRY(parse_group_setup_text(data));
  const std::string_view changed_at = TAVORO_TRY(row_str(*row, "changed_at"));
  loaded.changed_at = std::string(changed_at);
  loaded.changed_by = TAVORO_TRY(row_text(*row, "changed_by"));
  return std::optional<GroupSetupRow>(std::move(loaded));
}

// Turns a missing company into an invalid-input error, so callers can use the result without
// testing for absence.
core::Result<Company> require_book_company(BooksContext& books) {
  std::optional<Company> company = TAVORO_TRY(get_company(books));
  if (!company) {
    return std::unexpected(core::invalid_input("Set up this business before adding a group"));
  }
  return std::move(*company);
}

core::Status save_group_setup(BooksContext& books, const core::GroupSetup& setup) {
  // The text is built before anything is written, so a set-up that can't be serialised leaves the
  // stored row as it was.
  const std::string text = TAVORO_TRY(compact_json_text(group_setup_value(setup)));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO group_setup(id,data,changed_at,changed_by) VALUES(?,?,?,?) "
                         "ON CONFLICT(id) DO UPDATE SET data=excluded.data,"
                         "changed_at=excluded.changed_at,changed_by=excluded.changed_by",
                         {SqlValue(std::string(kSetupRowId)), SqlValue(text), SqlValue(now),
                          sql_optional_text(actor_name(books))}));
  core::Json companies = core::Json::array();
  for (const core::GroupEntity& entity : setup.entities) {
    companies.push_back(
        {{"id", entity.id}, {"name", entity.name}, {"ownershipBps", entity.ownership_bps}});
  }
  // The event lists each company with its share but gives mappings and pairs as counts: a set-up
  // with 16 mappings and 2 pairs logs 16 and 2, not their contents.
  const core::Json detail{{"name", setup.name},
                          {"companies", std::move(companies)},
                          {"mappings", setup.mappings.size()},
                          {"pairs", setup.pairs.size()}};
  return write_audit_log(books, kAuditGroupSetupSaved, detail);
}

// Matches the period end exactly and never falls back to an earlier set: with rates saved for
// 2025-02-28 alone, asking for 2025-03-31 gives an empty result.
core::Result<std::optional<GroupRateSet>> rate_set_of(BooksContext& books, std::string_view to) {
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection, "SELECT data FROM group_rates WHERE period_end=?",
                      {SqlValue(std::string(to))}));
  if (!row) return std::optional<GroupRateSet>();
  const std::string_view data = TAVORO_TRY(row_str(*row, "data"));
  GroupRateSet set = TAVORO_TRY(parse_rate_set_text(data));
  return std::optional<GroupRateSet>(std::move(set));
}

core::Result<std::vector<GroupRateSet>> list_rate_history(BooksContext& books) {
  // Newest first, and at most 60 sets; with one a month that is five years. Older sets stay in the
  // table and can still be read by date through rate_set_of. One unreadable set fails the whole
  // list.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection, "SELECT data FROM group_rates ORDER BY period_end DESC LIMIT 60"));
  std::vector<GroupRateSet> sets;
  sets.reserve(rows.size());
  for (const RowMap& row : rows) {
    const std::string_view data = TAVORO_TRY(row_str(row, "data"));
    GroupRateSet set = TAVORO_TRY(parse_rate_set_text(data));
    sets.push_back(std::move(set));
  }
  return sets;
}

core::Status save_rate_set(BooksContext& books, const GroupRateSet& set) {
  // The same value serves the row and the event. Saving again for a period end overwrites the row,
  // so the event is what keeps the full rates of each save.
  const core::Json value = rate_set_value(set);
  const std::string text = TAVORO_TRY(compact_json_text(value));
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO group_rates(period_end,data) VALUES(?,?) "
                         "ON CONFLICT(period_end) DO UPDATE SET data=excluded.data",
                         {SqlValue(set.to), SqlValue(text)}));
  return write_audit_log(books, kAuditGroupRatesSaved, value);
}

// The upsert in store_locked_consolidation needs period_end to be unique, so at most one row can
// match. A row that was unlocked counts as no lock, though its data is still stored.
core::Result<std::optional<OpenLockRow>> open_group_lock(BooksContext& books,
                                                         std::string_view period_end) {
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection,
                      "SELECT period_start,period_end,locked_at,locked_by,data FROM group_locks "
                      "WHERE period_end=? AND unlocked_at IS NULL",
                      {SqlValue(std::string(period_end))}));
  if (!row) return std::optional<OpenLockRow>();
  OpenLockRow open;
  open.lock = TAVORO_TRY(read_lock_row(*row));
  const std::string_view data = TAVORO_TRY(row_str(*row, "data"));
  open.data = std::string(data);
  return std::optional<OpenLockRow>(std::move(open));
}

core::Result<std::vector<GroupLock>> list_open_locks(BooksContext& books) {
  const std::vector<RowMap> rows =
      TAVORO_TRY(query_all_rows(books.connection,
                                "SELECT period_start,period_end,locked_at,locked_by FROM "
                                "group_locks WHERE unlocked_at IS NULL ORDER BY period_end DESC"));
  std::vector<GroupLock> locks;
  locks.reserve(rows.size());
  for (const RowMap& row : rows) {
    GroupLock lock = TAVORO_TRY(read_lock_row(row));
    locks.push_back(std::move(lock));
  }
  return locks;
}

// The period end alone identifies a lock. Locking 2025-01-01 to 2025-03-31 after 2025-03-01 to
// 2025-03-31 therefore replaces the earlier start, data and stamp. Clearing both unlock columns is
// what reopens a row that was unlocked before; without it the readers would go on skipping the new
// lock.
core::Status store_locked_consolidation(BooksContext& books, const Consolidation& consolidation,
                                        const GroupLock& lock) {
  const std::string text = TAVORO_TRY(stored_consolidation_text(consolidation));
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO group_locks(period_end,period_start,data,locked_at,locked_by,unlocked_at,"
      "unlocked_by) VALUES(?,?,?,?,?,NULL,NULL) ON CONFLICT(period_end) DO UPDATE SET "
      "period_start=excluded.period_start,data=excluded.data,locked_at=excluded.locked_at,"
      "locked_by=excluded.locked_by,unlocked_at=NULL,unlocked_by=NULL",
      {SqlValue(lock.to), SqlValue(lock.from), SqlValue(text), SqlValue(lock.locked_at),
       sql_optional_text(lock.locked_by)}));
  const core::Json detail{{"from", lock.from},
                          {"to", lock.to},
                          {"netProfit", consolidation.profit_and_loss.net_profit},
                          {"totalAssets", consolidation.balance_sheet.total_assets}};
  return write_audit_log(books, kAuditGroupPeriodLocked, detail);
}

// Stamps the row and does not delete it, so the stored consolidation remains until the same period
// end is locked again. The lock passed in supplies the key and the dates for the event.
core::Status clear_group_lock(BooksContext& books, const GroupLock& lock) {
  const std::string now = TAVORO_TRY(clock_now_text(books));
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE group_locks SET unlocked_at=?,unlocked_by=? WHERE period_end=?",
                         {SqlValue(now), sql_optional_text(actor_name(books)), SqlValue(lock.to)}));
  return write_audit_log(books, kAuditGroupPeriodUnlocked,
                         core::Json{{"from", lock.from}, {"to", lock.to}});
}

std::optional<std::string> signed_in_name(const BooksContext& books) {
  return actor_name(books);
}

core::Result<std::vector<core::BalanceRow>> book_balances_at(BooksContext& books,
                                                             std::string_view date) {
  // Starting at the earliest report date makes these cumulative balances as at the date, not the
  // movement of one period.
  const LedgerPeriod period{std::string(kEarliestReportDate), std::string(date)};
  const PeriodBalances balances = TAVORO_TRY(period_balances(books, period, {}));
  std::vector<core::BalanceRow> rows;
  rows.reserve(balances.accounts.size());
  for (const DimensionalBalance& balance : balances.accounts) {
    // An account whose entries cancel out gets no row, so a reader must take a missing account as
    // zero.
    if (balance.signed_amount == 0) continue;
    rows.push_back({balance.account_id, balance.signed_amount});
  }
  return rows;
}

// The company is required first, so a book without one fails here; a missing set-up, rates or
// locks merely leave the view empty.
core::Result<GroupView> load_group_view(BooksContext& books) {
  const Company company = TAVORO_TRY(require_book_company(books));
  GroupView view;
  view.parent_name = company.name;
  view.currency = company.currency;
  view.setup = TAVORO_TRY(load_group_setup(books));
  view.rates = TAVORO_TRY(list_rate_history(books));
  view.locks = TAVORO_TRY(list_open_locks(books));
  return view;
}

core::Json group_view_value(const GroupView& view) {
  // Started as an array because a default Json is null; with no rate sets the reply then holds an
  // empty list.
  core::Json rates = core::Json::array();
  for (const GroupRateSet& set : view.rates) rates.push_back(rate_set_value(set));
  core::Json locks = core::Json::array();
  for (const GroupLock& lock : view.locks) locks.push_back(group_lock_value(lock));
  const core::Json setup = view.setup ? group_setup_value(view.setup->setup) : core::Json(nullptr);
  const core::Json changed_at =
      view.setup ? core::Json(view.setup->changed_at) : core::Json(nullptr);
  // Null covers two cases: no set-up at all, and a set-up saved with no signed-in member.
  const core::Json changed_by = view.setup && view.setup->changed_by
                                    ? core::Json(*view.setup->changed_by)
                                    : core::Json(nullptr);
  return core::Json{{"setup", setup},
                    {"parentName", view.parent_name},
                    {"currency", view.currency},
                    {"rates", std::move(rates)},
                    {"locks", std::move(locks)},
                    {"changedAt", changed_at},
                    {"changedBy", changed_by}};
}

core::Json group_report_value(const GroupReport& report) {
  return core::Json{
      {"consolidation", consolidation_value(report.consolidation)},
      {"locked", report.locked ? group_lock_value(*report.locked) : core::Json(nullptr)}};
}

}  // namespace tavoro::db
