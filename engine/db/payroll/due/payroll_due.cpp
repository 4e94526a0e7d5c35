/*
 * Works out who is still to be paid for posted payroll runs. A run's live lines give what is owed
 * to staff, to the fixed payees and to liability accounts; recorded payments are taken off, and
 * what remains becomes dues. Dues to staff stay with their run, while the others are added up per
 * month across runs and carry no run id, which is how the remittance summary tells them apart.
 * Months are YYYY-MM text, so they sort by time, and the merging of neighbouring rows depends on
 * that order.
 */
#include "db/payroll/due/payroll_due.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <tuple>
#include <utility>

#include "core/account_role.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/books/chart/account.hpp"
#include "db/payroll/due/run_payments.hpp"
#include "db/payroll/lines/payroll_line.hpp"
#include "db/payroll/payroll_money.hpp"
#include "db/payroll/payroll_text.hpp"
#include "db/payroll/result/run_totals.hpp"

namespace tavoro::db {
namespace {

// Indexed by month - 1; the first three letters also serve as the short name.
constexpr std::array<std::string_view, 12> kMonthNames{
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// The statutory and voluntary payees in their fixed order: role, balance label,
// due-list name, and whether it counts towards "All statutory".
struct LiabilityRow {
  core::AccountRole role;
  std::string_view label;
  std::string_view name;
  bool statutory;
};
// The order is shared: liability_totals lists its amounts in it, and payroll_due_entries takes
// position + 1 as the sort rank. A new payee needs a row here, an amount there and both array
// sizes raised, and its rank must stay below the 7 that accounts use.
constexpr std::array<LiabilityRow, 6> kLiabilities{{
    {core::AccountRole::PayePayable, "PAYE", "PAYE", true},
    {core::AccountRole::NssfPayable, "NSSF (both shares)", "NSSF", true},
    {core::AccountRole::ShifPayable, "SHIF", "SHIF", true},
    {core::AccountRole::HousingLevyPayable, "Housing levy (both shares)", "Housing levy", true},
    {core::AccountRole::NitaPayable, "NITA", "NITA", true},
    {core::AccountRole::VoluntaryDeductionsPayable, "Voluntary deductions", "Voluntary deductions",
     false},
}};

// Must follow the order of kLiabilities, since balances_of pairs the two by index; a swap would
// put one payee's amount under another's label without any error.
std::array<core::Amount, 6> liability_totals(const PayrollTotals& totals) {
  return {totals.paye, totals.nssf, totals.shif, totals.housing, totals.nita, totals.voluntary};
}

struct RunRow {
  std::string id;
  std::string period;
  std::string period_start;
  std::string period_end;
};

// row_str hands out views, so the texts are copied into the run to remain valid after the row is
// gone. A column that can't be read as text fails the whole read.
core::Result<RunRow> read_run_row(const RowMap& row) {
  RunRow run;
  const std::string_view id = TAVORO_TRY(row_str(row, "id"));
  const std::string_view period = TAVORO_TRY(row_str(row, "period"));
  const std::string_view start = TAVORO_TRY(row_str(row, "period_start"));
  const std::string_view end = TAVORO_TRY(row_str(row, "period_end"));
  run.id = std::string(id);
  run.period = std::string(period);
  run.period_start = std::string(start);
  run.period_end = std::string(end);
  return run;
}

// Removed lines stay in the table and are left out here, so they count neither towards net pay nor
// towards any total. The rowid order becomes the order of the staff in balances and dues. One line
// that can't be deserialized fails the call.
core::Result<std::vector<PayrollLine>> live_lines(BooksContext& books, std::string_view run_id) {
  std::vector<PayrollLine> lines;
  TAVORO_TRY(query_each_row(
      books.connection,
      "SELECT data_json FROM payroll_lines WHERE run_id=? AND removed_at IS NULL ORDER BY rowid",
      {SqlValue(std::string(run_id))}, [&](RowMap&& row) -> core::Result<RowFlow> {
        const std::string_view text = TAVORO_TRY(row_str(row, "data_json"));
        PayrollLine line = TAVORO_TRY(deserialize_payroll_line(text));
        lines.push_back(std::move(line));
        return RowFlow::Continue;
      }));
  return lines;
}

// Tells which deductions are owed to the account they name. Loan and advance repayments may name
// an account as well, but do not become a payable balance.
bool books_to_account(const PayItemDefinition& definition) {
  return definition.kind == PayItemKind::Deduction && definition.account_id &&
         definition.treatment != PayItemTreatment::Loan &&
         definition.treatment != PayItemTreatment::Advance;
}

// Wider than books_to_account: earnings, loans and advances with an account count too. It only
// decides whether a run is worth listing, not what is owed.
bool any_item_with_account(const std::vector<PayrollLine>& lines) {
  for (const PayrollLine& line : lines) {
    for (const PayrollItem& item : line.input.items) {
      if (item.definition.account_id) return true;
    }
  }
  return false;
}

// Builds the rows in a fixed order: one per line for net pay, the six payees of kLiabilities, then
// accounts sorted by id. Each row has exactly one of employee, liability and account set, and the
// matching of payments below relies on that. Rows with a zero total are kept, so callers filter by
// outstanding.
core::Result<std::vector<PayrollBalance>> balances_of(BooksContext& books, const RunRow& run,
                                                      const std::vector<PayrollLine>& lines) {
  std::vector<PayrollBalance> rows;
  for (const PayrollLine& line : lines) {
    rows.push_back(PayrollBalance{.employee_id = line.employee.id,
                                  .label = line.employee.data.name,
                                  .total = line.result.net_pay});
  }
  const PayrollTotals totals = TAVORO_TRY(sum_payroll_totals(lines));
  const std::array<core::Amount, 6> amounts = liability_totals(totals);
  for (std::size_t i = 0; i < kLiabilities.size(); ++i) {
    rows.push_back(
        PayrollBalance{.liability = std::string(core::account_role_word(kLiabilities[i].role)),
                       .label = std::string(kLiabilities[i].label),
                       .total = amounts[i]});
  }
  std::map<std::string, core::Amount> by_account;
  for (const PayrollLine& line : lines) {
    for (const PayrollItem& item : line.input.items) {
      if (!books_to_account(item.definition)) continue;
      const core::Amount amount = TAVORO_TRY(payroll_item_amount(item));
      // A new key starts at zero, so deductions of several staff to one account add up: 500 and
      // 700 give a single row of 1200.
      core::Amount& sum = by_account[*item.definition.account_id];
      sum = TAVORO_TRY(money_add(sum, amount));
    }
  }
  for (const auto& [account_id, total] : by_account) {
    const std::optional<Account> account = TAVORO_TRY(find_account(books, account_id));
    // Only an active account of another type is dropped. A missing or archived account keeps its
    // row, so the amount stays visible.
    if (account && !account->is_archived() && account->type != core::AccountType::Liability) {
      continue;
    }
    // Without an active account to name the row, the account id stands as its label.
    const bool named = account && !account->is_archived();
    rows.push_back(PayrollBalance{
        .account_id = account_id, .label = named ? account->name : account_id, .total = total});
  }
  const std::vector<PayrollRunPayment> payments = TAVORO_TRY(payroll_run_payments(books, run.id));
  for (PayrollBalance& row : rows) {
    for (const PayrollRunPayment& payment : payments) {
      // A reversed payment no longer reduces what is owed.
      if (payment.reversed) continue;
      // All three ids have to agree, unset ones included: a payment to the PAYE payee has no
      // employee and no account, so it meets only the PAYE row.
      if (payment.employee_id != row.employee_id || payment.liability != row.liability ||
          payment.account_id != row.account_id) {
        continue;
      }
      row.paid = TAVORO_TRY(money_add(row.paid, payment.amount));
    }
    // Set even when no payment matched, in which case it equals the total.
    row.outstanding = TAVORO_TRY(money_sub(row.total, row.paid));
  }
  return rows;
}

// The fifth of September reads "5 Sep": no leading zero and no year, which the caller adds where
// it is needed.
std::string day_month(const core::CalendarDay& day) {
  return std::to_string(day.day) + " " + std::string(kMonthNames[day.month - 1].substr(0, 3));
}

// The key the statutory and account dues of a period are gathered under.
using DueKey = std::tuple<std::string, int, std::string>;

// Two runs of one month that owe 5'000 and 7'000 to the same payee become one due of 12'000.
// Label, due date and account stay those of the first run added.
core::Status add_due(std::map<DueKey, PayrollDue>& gathered, DueKey key, PayrollDue due) {
  // due is passed as a copy, so its outstanding amount can still be read when the key was already
  // there.
  const auto [at, inserted] = gathered.try_emplace(std::move(key), due);
  if (!inserted) {
    at->second.outstanding = TAVORO_TRY(money_add(at->second.outstanding, due.outstanding));
  }
  return {};
}

// False for voluntary deductions, which are in the table but stay out of the "All statutory" sum,
// and for any word not in the table.
bool is_statutory_role(std::string_view word) {
  for (const LiabilityRow& row : kLiabilities) {
    if (row.statutory && core::account_role_word(row.role) == word) return true;
  }
  return false;
}

}  // namespace

// Returns the last day of the month and so doubles as the validity check for month text.
core::Result<std::string> parse_payroll_month(std::string_view month) {
  // The length test turns away forms such as "2026-3" with a message about months; a month like
  // "2026-13" passes it and is refused by the date parser.
  if (month.size() != 7)
    return std::unexpected(core::invalid_input("Choose a payroll month (YYYY-MM)"));
  const std::string first = TAVORO_TRY(core::parse_iso_date(std::string(month) + "-01"));
  std::string last = std::string(month) + "-28";
  // Starts at the 28th, which every month has, and steps on until the month changes. For 2024-02
  // the 29th is kept and 1 March ends the loop; a 31-day month uses all four steps, the last of
  // which only finds the next month.
  for (int step = 0; step < 4; ++step) {
    const std::string next = TAVORO_TRY(core::add_days(last, 1));
    if (next.substr(0, 7) != first.substr(0, 7)) break;
    last = next;
  }
  return last;
}

core::Result<std::string> payroll_month_start(std::string_view month) {
  // Called only for its check; the date it returns is not used.
  TAVORO_TRY(parse_payroll_month(month));
  return std::string(month) + "-01";
}

// The month decides only whether the dates cover it in full. Otherwise the label comes from the
// dates and leaves out what both ends share: "5 Mar 2026", "5–12 Mar 2026", "23 Feb – 8 Mar 2026"
// or "29 Dec 2025 – 4 Jan 2026".
core::Result<std::string> payroll_period_label(std::string_view month, std::string_view start,
                                               std::string_view end) {
  const std::string first = TAVORO_TRY(payroll_month_start(month));
  const std::string last = TAVORO_TRY(parse_payroll_month(month));
  const core::CalendarDay from = TAVORO_TRY(core::date_from_text(start));
  const core::CalendarDay to = TAVORO_TRY(core::date_from_text(end));
  const std::string to_year = std::to_string(to.year);
  // Compares with the given month and not with any full month: all of April under the period
  // 2026-03 reads "1–30 Apr 2026".
  if (start == first && end == last) {
    return std::string(kMonthNames[from.month - 1]) + " " + std::to_string(from.year);
  }
  if (start == end) return day_month(from) + " " + to_year;
  if (from.year == to.year && from.month == to.month) {
    return std::to_string(from.day) + "\u2013" + day_month(to) + " " + to_year;
  }
  if (from.year == to.year) return day_month(from) + " \u2013 " + day_month(to) + " " + to_year;
  return day_month(from) + " " + std::to_string(from.year) + " \u2013 " + day_month(to) + " " +
         to_year;
}

core::Result<std::string> payroll_due_date(std::string_view month) {
  const std::string last = TAVORO_TRY(parse_payroll_month(month));
  const std::string next_month = TAVORO_TRY(core::add_days(last, 1));
  // The day after month end is the first of the next month; its first eight characters with "09"
  // give the 9th. 2026-12 gives 2027-01-09, as the date step carries the year.
  return next_month.substr(0, 8) + "09";
}

// The three id keys are written for every row, so a reader tells the kind of payee by which one
// holds text.
core::Json payroll_balance_to_json(const PayrollBalance& balance) {
  core::Json out = core::Json::object();
  out["employeeId"] = optional_text_json(balance.employee_id);
  out["liability"] = optional_text_json(balance.liability);
  out["accountId"] = optional_text_json(balance.account_id);
  out["label"] = balance.label;
  out["total"] = balance.total;
  out["paid"] = balance.paid;
  out["outstanding"] = balance.outstanding;
  return out;
}

// Answers for any run that exists, posted or not, and keeps settled rows; posted_runs_owing is the
// one that filters.
core::Result<std::vector<PayrollBalance>> payroll_run_balance_rows(BooksContext& books,
                                                                   std::string_view run_id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT id,period,period_start,period_end FROM payroll_runs WHERE id=?",
      {SqlValue(std::string(run_id))}));
  if (!row) return std::unexpected(core::invalid_input("Payroll run not found"));
  const RunRow run = TAVORO_TRY(read_run_row(*row));
  const std::vector<PayrollLine> lines = TAVORO_TRY(live_lines(books, run.id));
  return balances_of(books, run, lines);
}

// Lists runs that have an entry and no reversal, narrowed by run, by period or by both. A returned
// run still carries all its balances, paid ones included.
core::Result<std::vector<OwingRun>> posted_runs_owing(BooksContext& books,
                                                      std::optional<std::string_view> run_id,
                                                      std::optional<std::string_view> period) {
  // An empty SqlValue binds NULL, which switches its condition off in the query. Each value is
  // bound twice, once for the NULL test and once for the comparison.
  const SqlValue id_value = run_id ? SqlValue(std::string(*run_id)) : SqlValue();
  const SqlValue period_value = period ? SqlValue(std::string(*period)) : SqlValue();
  std::vector<RunRow> runs;
  TAVORO_TRY(query_each_row(books.connection,
                            "SELECT id,period,period_start,period_end FROM payroll_runs "
                            "WHERE entry_id IS NOT NULL AND reversal_entry_id IS NULL "
                            "AND (? IS NULL OR id=?) AND (? IS NULL OR period=?) "
                            "ORDER BY period,period_end,pay_date,created_at",
                            {id_value, id_value, period_value, period_value},
                            [&](RowMap&& row) -> core::Result<RowFlow> {
                              RunRow run = TAVORO_TRY(read_run_row(row));
                              runs.push_back(std::move(run));
                              return RowFlow::Continue;
                            }));
  std::vector<OwingRun> owing;
  // The runs are collected first, so the queries for lines and payments don't run inside the row
  // callback of the query above.
  for (const RunRow& run : runs) {
    const std::vector<PayrollLine> lines = TAVORO_TRY(live_lines(books, run.id));
    const std::vector<PayrollBalance> balances = TAVORO_TRY(balances_of(books, run, lines));
    // A run with any item that names an account is listed even when everything is paid, so callers
    // still have to check the amounts.
    bool owes = any_item_with_account(lines);
    for (const PayrollBalance& balance : balances) {
      // Account rows can be passed over here, because they exist only when some item names an
      // account, and then owes is already true.
      if (!balance.account_id && balance.outstanding > 0) owes = true;
    }
    if (!owes) continue;
    owing.push_back(OwingRun{.id = run.id,
                             .period = run.period,
                             .period_start = run.period_start,
                             .period_end = run.period_end,
                             .balances = balances});
  }
  return owing;
}

// A mapping wins over the account that the book holds for the role. When the mapped account can't
// be used, the error is returned; there is no fall back to the role's own account.
core::Result<std::string> payroll_role_account(BooksContext& books,
                                               const std::map<std::string, std::string>& mappings,
                                               std::string_view role_word) {
  if (const auto mapped = mappings.find(std::string(role_word)); mapped != mappings.end()) {
    const Account account = TAVORO_TRY(get_active_account(books, mapped->second));
    return account.id;
  }
  const std::optional<core::AccountRole> role = core::parse_account_role(role_word);
  // A word that is neither mapped nor a known role is reported as a storage fault, not as bad
  // input.
  if (!role) return std::unexpected(core::storage_error());
  const Account account = TAVORO_TRY(account_for_role(books, *role));
  return account.id;
}

// Returns staff dues run by run, then the gathered dues month by month. Any failure along the way,
// such as an account that can't be resolved, fails the whole list; no partial list is returned.
core::Result<std::vector<PayrollDue>> payroll_due_entries(BooksContext& books) {
  const std::vector<OwingRun> runs =
      TAVORO_TRY(posted_runs_owing(books, std::nullopt, std::nullopt));
  std::vector<PayrollDue> due;
  std::map<DueKey, PayrollDue> gathered;
  for (const OwingRun& run : runs) {
    // Settings are loaded per run, so two runs may map the same role to different accounts.
    const PayrollSettings settings = TAVORO_TRY(load_payroll_run_settings(books, run.id));
    const std::string label =
        TAVORO_TRY(payroll_period_label(run.period, run.period_start, run.period_end));
    const std::string due_date = TAVORO_TRY(payroll_due_date(run.period));
    const std::string month_first = TAVORO_TRY(payroll_month_start(run.period));
    const std::string month_last = TAVORO_TRY(parse_payroll_month(run.period));
    // Gathered dues can join runs with different dates, so they carry the label of the whole month
    // and not the run's own.
    const std::string month_label =
        TAVORO_TRY(payroll_period_label(run.period, month_first, month_last));
    // Points into run.balances, which stays unchanged for the rest of this pass.
    std::vector<const PayrollBalance*> unpaid;
    for (const PayrollBalance& balance : run.balances) {
      if (balance.employee_id && balance.outstanding > 0) unpaid.push_back(&balance);
    }
    // The net pay account is resolved only when someone is unpaid, so a run with its staff settled
    // does not depend on that mapping.
    if (!unpaid.empty()) {
      const std::string net_account = TAVORO_TRY(
          payroll_role_account(books, settings.mappings,
                               core::account_role_word(core::AccountRole::NetSalariesPayable)));
      const PayrollDue base{.run_id = run.id,
                            .period = run.period,
                            .label = label,
                            .due_date = due_date,
                            .account_id = net_account};
      // The combined row comes before the single ones and only when there are at least two; for
      // one person it would repeat the same amount. Its sum overlaps the rows after it, so adding
      // up the list would count staff twice.
      if (unpaid.size() > 1) {
        PayrollDue everyone = base;
        everyone.payee_kind = "everyone";
        everyone.name = "Everyone";
        for (const PayrollBalance* balance : unpaid) {
          everyone.outstanding = TAVORO_TRY(money_add(everyone.outstanding, balance->outstanding));
        }
        due.push_back(std::move(everyone));
      }
      for (const PayrollBalance* balance : unpaid) {
        PayrollDue one = base;
        one.payee_kind = "employee";
        one.payee_key = *balance->employee_id;
        one.name = balance->label;
        one.outstanding = balance->outstanding;
        due.push_back(std::move(one));
      }
    }
    for (const PayrollBalance& balance : run.balances) {
      // Staff were handled above, and payees that are paid in full get no due.
      if (balance.employee_id || balance.outstanding <= 0) continue;
      // run_id is left unset on purpose of the gathering: the due may cover several runs, and
      // statutory_to_remit selects by its absence.
      PayrollDue entry{.period = run.period,
                       .label = month_label,
                       .due_date = due_date,
                       .outstanding = balance.outstanding};
      if (balance.liability) {
        // PAYE gets 1 and voluntary deductions 6; a word outside the table would keep 0 and sort
        // ahead of them.
        int rank = 0;
        for (std::size_t i = 0; i < kLiabilities.size(); ++i) {
          if (core::account_role_word(kLiabilities[i].role) == *balance.liability) {
            rank = static_cast<int>(i) + 1;
            entry.name = std::string(kLiabilities[i].name);
          }
        }
        entry.payee_kind = "liability";
        entry.payee_key = *balance.liability;
        entry.account_id =
            TAVORO_TRY(payroll_role_account(books, settings.mappings, *balance.liability));
        TAVORO_TRY(
            add_due(gathered, DueKey{run.period, rank, *balance.liability}, std::move(entry)));
      } else {
        entry.payee_kind = "account";
        entry.payee_key = *balance.account_id;
        entry.name = balance.label;
        entry.account_id = *balance.account_id;
        // Rank 7 puts accounts after all six payees of the month.
        TAVORO_TRY(add_due(gathered, DueKey{run.period, 7, *balance.account_id}, std::move(entry)));
      }
    }
  }
  // Handles one month per pass: the inner loop finds the end of the month and sums its statutory
  // dues, then the rows are copied out and at moves on to the next month.
  for (auto at = gathered.begin(); at != gathered.end();) {
    // Refers to the key of the month's first entry, which stays valid because the map is not
    // changed in this loop.
    const std::string& period = std::get<0>(at->first);
    auto end = at;
    std::size_t statutory = 0;
    core::Amount statutory_sum = 0;
    for (; end != gathered.end() && std::get<0>(end->first) == period; ++end) {
      if (end->second.payee_kind == "liability" && is_statutory_role(end->second.payee_key)) {
        ++statutory;
        statutory_sum = TAVORO_TRY(money_add(statutory_sum, end->second.outstanding));
      }
    }
    // PAYE 5'000, SHIF 1'000 and voluntary deductions 300 give an "All statutory" row of 6'000,
    // followed by the three rows themselves.
    if (statutory > 1) {
      // Copied from the month's first entry for its period, label and due date, which its entries
      // have in common.
      PayrollDue all = at->second;
      all.payee_kind = "allStatutory";
      all.payee_key.clear();
      all.name = "All statutory";
      all.outstanding = statutory_sum;
      due.push_back(std::move(all));
    }
    for (; at != end; ++at) due.push_back(at->second);
  }
  return due;
}

// The payee holds its kind and, for a person, liability or account, one id under a key that fits
// the kind. The combined kinds, everyone and allStatutory, carry the kind alone.
core::Json payroll_due_to_json(const PayrollDue& due) {
  core::Json payee = core::Json::object();
  payee["kind"] = due.payee_kind;
  if (due.payee_kind == "employee") payee["employeeId"] = due.payee_key;
  if (due.payee_kind == "liability") payee["liability"] = due.payee_key;
  if (due.payee_kind == "account") payee["accountId"] = due.payee_key;
  core::Json out = core::Json::object();
  out["runId"] = optional_text_json(due.run_id);
  out["period"] = due.period;
  out["label"] = due.label;
  out["dueDate"] = due.due_date;
  out["payee"] = std::move(payee);
  out["name"] = due.name;
  out["accountId"] = due.account_id;
  out["outstanding"] = due.outstanding;
  return out;
}

// One row per month with what is still to be sent on. Voluntary deductions and account dues are
// part of the sum, not only the statutory payees.
core::Result<core::Json> statutory_to_remit(BooksContext& books) {
  const std::vector<PayrollDue> dues = TAVORO_TRY(payroll_due_entries(books));
  core::Json out = core::Json::array();
  for (const PayrollDue& due : dues) {
    // Staff dues have a run id and are skipped. The allStatutory row has none, so the test of the
    // kind keeps it out; otherwise its amount would count twice.
    if (due.run_id || (due.payee_kind != "liability" && due.payee_kind != "account") ||
        due.outstanding < 1) {
      continue;
    }
    // Comparing with the last row is enough because gathered dues arrive sorted by period: 2'000
    // and 500 for 2026-03 become one row of 2'500.
    if (!out.empty() && out.back()["period"] == due.period) {
      out.back()["amount"] =
          TAVORO_TRY(money_add(out.back()["amount"].get<core::Amount>(), due.outstanding));
      continue;
    }
    out.push_back(core::Json{{"period", due.period}, {"amount", due.outstanding}});
  }
  return out;
}

}  // namespace tavoro::db
