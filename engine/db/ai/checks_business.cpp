// The checks that weigh the domains' own figures: a bill's outstanding amount,
// the three-way match, the book lock, depreciation, budgets, stock at a
// location, margins, net pay, withholding certificates and the month-end
// checklist. The domains answer through the entry's BusinessCheckReads.
#include <algorithm>
#include <map>
#include <set>
#include <variant>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/ai/assistant_gate.hpp"
#include "db/ai/checks.hpp"
#include "db/ai/document_status_sql.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

using Findings = std::vector<CheckFinding>;

// Moves a built finding onto the list, or hands back its error and leaves the list as it was.
// Under TAVORO_TRY that error ends the check, so a caller gets a whole list or an error, not part
// of a list.
core::Status keep_finding(Findings& out, core::Result<CheckFinding> made) {
  if (!made) return std::unexpected(std::move(made).error());
  out.push_back(std::move(*made));
  return {};
}

// What one run of a check works from. It holds references and a view and owns nothing, so it must
// not outlive the run_business_check call that fills it in.
struct BusinessCheckRun {
  BooksContext& books;
  const AiCheckServices& services;
  const core::CurrencyStyle& style;
  std::string_view check;
  const CheckPeriod& period;

  const BusinessCheckReads& reads() const { return services.business; }

  // The finding's id is the check's key and the evidence ids joined by colons, so the order of the
  // evidence matters: b-1 under due_unpaid gives due_unpaid:b-1, and no evidence leaves the bare
  // colon of lock_date_status:.
  core::Result<CheckFinding> finding(std::vector<std::string> evidence,
                                     std::optional<core::Amount> impact = std::nullopt,
                                     std::optional<std::string_view> op = std::nullopt) const {
    return build_check_finding(style, check, std::move(evidence), impact, op);
  }

  // The ids the query's rows hold in the columns, a row at a time.
  core::Result<std::vector<std::vector<std::string>>> ids(
      std::string_view sql, SqlParams params, std::vector<std::string_view> columns) const {
    std::vector<std::vector<std::string>> rows;
    TAVORO_TRY(
        query_each_row(books.connection, sql, params, [&](RowMap&& row) -> core::Result<RowFlow> {
          std::vector<std::string> values;
          // Values keep the order in which the caller names the columns, and callers read them by
          // position: negative_at_location_findings takes pair[0] as the item and pair[1] as the
          // location.
          for (std::string_view column : columns) {
            std::string value = TAVORO_TRY(row_string(row, column));
            values.push_back(std::move(value));
          }
          rows.push_back(std::move(values));
          return RowFlow::Continue;
        }));
    return rows;
  }

  // Binds the period's start as ?1 and its end as ?2, so the SQL handed in must use them in that
  // order.
  core::Result<std::vector<std::vector<std::string>>> ids_in_period(
      std::string_view sql, std::vector<std::string_view> columns) const {
    return ids(sql, {period.start, period.end}, std::move(columns));
  }
};

// The query picks candidate bills and the domain says what is still owed on them. The due date
// must fall before the period's end: for a period to 2025-06-30, a bill due on the 29th can be
// found and one due on the 30th cannot.
core::Result<Findings> due_unpaid_findings(const BusinessCheckRun& run) {
  const auto bills = TAVORO_TRY(run.ids_in_period(
      "SELECT d.id FROM bills d WHERE " TAVORO_AI_BILL_STATUS_SQL
      " IN ('open','partially_paid') AND d.issue_date BETWEEN ?1 AND ?2 AND d.due_date<?2"
      " ORDER BY d.id",
      {"id"}));
  Findings out;
  for (const auto& bill : bills) {
    const core::Amount outstanding = TAVORO_TRY(run.reads().bill_outstanding(run.books, bill[0]));
    if (outstanding > 0) TAVORO_TRY(keep_finding(out, run.finding(bill, outstanding, "bill.pay")));
  }
  return out;
}

// DISTINCT matters because a bill joins once per line tied to an order; without it a bill with two
// such lines would be matched and reported twice.
core::Result<Findings> three_way_mismatch_findings(const BusinessCheckRun& run) {
  const auto bills = TAVORO_TRY(run.ids_in_period(
      "SELECT DISTINCT b.id FROM bills b JOIN bill_lines l ON l.bill_id=b.id WHERE"
      " b.status<>'void' AND l.po_line_id IS NOT NULL AND b.issue_date BETWEEN ?1 AND ?2"
      " ORDER BY b.id",
      {"id"}));
  Findings out;
  for (const auto& bill : bills) {
    const auto lines = TAVORO_TRY(run.reads().bill_match_lines(run.books, bill[0]));
    for (const std::optional<std::string>& line : lines) {
      std::vector<std::string> evidence = bill;
      // A null line stands for a mismatch of the bill as a whole, reported under the bill's id by
      // itself: answers of bl-1 and null for b-1 give the evidence b-1:bl-1 and b-1.
      if (line) evidence.push_back(*line);
      TAVORO_TRY(keep_finding(out, run.finding(std::move(evidence))));
    }
  }
  return out;
}

core::Result<Findings> lock_date_findings(const BusinessCheckRun& run) {
  const CompanyDates dates = TAVORO_TRY(run.reads().company_dates(run.books));
  // A lock on the period's last day covers the period. For one ending 2025-06-30, a lock on the
  // 30th gives no finding; a lock on the 29th, or none, gives one.
  if (dates.lock_date && !(*dates.lock_date < run.period.end)) return Findings{};
  Findings out;
  TAVORO_TRY(keep_finding(out, run.finding({})));
  return out;
}

struct YearMonth {
  std::int64_t year = 0;
  std::int64_t month = 0;
};

// Adding -01 makes a whole date, so the date reader refuses a malformed month before its numbers
// are used.
core::Result<YearMonth> check_year_month(std::string_view month) {
  const core::CalendarDay day = TAVORO_TRY(core::date_from_text(std::string(month) + "-01"));
  return YearMonth{day.year, day.month};
}

// The month's first day a number of months on, and the month's last day.
core::Result<std::string> check_month_after(std::string_view month, std::int64_t shift) {
  const YearMonth ym = TAVORO_TRY(check_year_month(month));
  return core::month_start_shifted(ym.year, ym.month, shift);
}

// Stepping back from the next month's first day needs no table of month lengths: 2024-02 goes to
// 2024-03-01 and back to 2024-02-29.
core::Result<std::string> check_month_last_day(std::string_view month) {
  const std::string next = TAVORO_TRY(check_month_after(month, 1));
  return core::day_before(next);
}

// The period's start, or the company's start date for a period without one.
core::Result<std::string> start_or_company_start(const BusinessCheckRun& run) {
  if (run.period.has_start) return run.period.start;
  const CompanyDates dates = TAVORO_TRY(run.reads().company_dates(run.books));
  if (!dates.start_date) return std::unexpected(core::invalid_input("No company"));
  return *dates.start_date;
}

// Walks the months from the start to the period's last month and previews those that have ended
// without live depreciation. From 2025-01-01 to 2025-03-15 with January live, January is skipped,
// February is previewed, and March is left out because its last day, the 31st, lies past the 15th.
core::Result<Findings> depreciation_findings(const BusinessCheckRun& run) {
  const std::string first = TAVORO_TRY(start_or_company_start(run));
  const auto live = TAVORO_TRY(run.reads().live_depreciation_months(run.books));
  const std::set<std::string> settled(live.begin(), live.end());
  const std::string last_month = run.period.end.substr(0, 7);
  Findings out;
  for (std::string month = first.substr(0, 7); month <= last_month;) {
    const std::string last_day = TAVORO_TRY(check_month_last_day(month));
    if (last_day <= run.period.end && !settled.contains(month)) {
      const auto items = TAVORO_TRY(run.reads().depreciation_preview(run.books, month));
      for (const AssetDepreciation& item : items) {
        if (item.amount < 1) continue;
        CheckFinding finding = TAVORO_TRY(run.finding({item.asset_id}, item.amount));
        // One asset can be owed depreciation for several months, so the month goes into the id to
        // keep those findings apart, as in depreciation_not_run:a-1:2025-02.
        finding.id += ":" + month;
        finding.summary += " Month: " + month + ".";
        out.push_back(std::move(finding));
      }
    }
    const std::string next = TAVORO_TRY(check_month_after(month, 1));
    // Cut back to year and month, the form that the loop's text comparison and check_year_month
    // both expect; a full date would fail to parse on the next round.
    month = next.substr(0, 7);
  }
  return out;
}

core::Result<Findings> budget_overrun_findings(const BusinessCheckRun& run) {
  const auto versions = TAVORO_TRY(run.reads().budget_versions(run.books));
  std::map<std::string, const BudgetVersion*> latest;  // by family, ascending
  for (const BudgetVersion& version : versions) {
    if (!version.approved) continue;
    // A reference to the family's slot, which the map creates as null on first sight. The pointer
    // kept there points into versions, so that list must stay alive and unchanged while latest is
    // in use.
    const BudgetVersion*& kept = latest[version.family_id];
    if (kept == nullptr || version.version > kept->version) kept = &version;
  }
  const std::string start = TAVORO_TRY(start_or_company_start(run));
  // run_business_check has tested just the period's end; the start, which may be the company's
  // own, is tested here before the domain gets it.
  TAVORO_TRY(core::parse_iso_date(start));
  Findings out;
  for (const auto& [family, budget] : latest) {
    const auto lines =
        TAVORO_TRY(run.reads().budget_variances(run.books, budget->id, start, run.period.end));
    for (const AccountVariance& line : lines) {
      // An account the budget never planned has nothing to overrun.
      if (!line.expense || !line.budgeted || line.variance <= 0) continue;
      TAVORO_TRY(keep_finding(out, run.finding({budget->id, line.account_id}, line.variance)));
    }
  }
  return out;
}

core::Result<Findings> po_over_budget_findings(const BusinessCheckRun& run) {
  // The grant and the feature are tested before an order is read, so a refusal comes back as an
  // error and not as an empty list.
  TAVORO_TRY(ai_require_permission(run.books, "purchases.view"));
  TAVORO_TRY(run.services.feature_enabled(run.books, "purchase_orders"));
  const auto orders = TAVORO_TRY(run.ids_in_period(
      "SELECT d.id FROM purchase_orders d WHERE " TAVORO_AI_ORDER_STATUS_SQL
      " NOT IN ('closed','cancelled','billed') AND d.date BETWEEN ?1 AND ?2 ORDER BY d.id",
      {"id"}));
  Findings out;
  for (const auto& order : orders) {
    const OrderBudget budget = TAVORO_TRY(run.reads().order_budget(run.books, order[0]));
    // The domain's warnings are prose, and the word "exceeds" is what marks one as over budget; a
    // budget that is "nearly used" does not count. Rewording those warnings changes what this
    // check finds.
    const bool exceeds = std::ranges::any_of(budget.warnings, [](const std::string& warning) {
      return warning.find("exceeds") != std::string::npos;
    });
    // The impact is the order's whole total, not the amount by which the budget is passed.
    if (exceeds) TAVORO_TRY(keep_finding(out, run.finding(order, budget.total)));
  }
  return out;
}

// The period's start plays no part: stock is a running balance, so a pair with a move on or before
// the end is asked for its quantity at the end, however old the move.
core::Result<Findings> negative_at_location_findings(const BusinessCheckRun& run) {
  const auto pairs = TAVORO_TRY(
      run.ids("SELECT DISTINCT item_id,location_id FROM stock_moves WHERE date<=?1 ORDER BY"
              " item_id,location_id",
              {run.period.end}, {"item_id", "location_id"}));
  Findings out;
  for (const auto& pair : pairs) {
    const double quantity =
        TAVORO_TRY(run.reads().quantity_at_location(run.books, pair[0], pair[1], run.period.end));
    if (quantity < 0) TAVORO_TRY(keep_finding(out, run.finding(pair)));
  }
  return out;
}

// Compares the items as they stand now, so the period has no bearing on the result. The impact is
// the loss per unit: a cost of 500 and a price of 400 give 100.
core::Result<Findings> margin_drop_findings(const BusinessCheckRun& run) {
  Findings out;
  TAVORO_TRY(query_each_row(
      run.books.connection,
      "SELECT id,cost-price AS impact FROM stock_items WHERE archived=0 AND cost_known=1 AND"
      " price IS NOT NULL AND price<cost ORDER BY id",
      {}, [&](RowMap&& row) -> core::Result<RowFlow> {
        std::string id = TAVORO_TRY(row_string(row, "id"));
        const std::int64_t impact = TAVORO_TRY(row_int(row, "impact"));
        TAVORO_TRY(keep_finding(out, run.finding({std::move(id)}, impact)));
        return RowFlow::Continue;
      }));
  return out;
}

core::Result<Findings> net_pay_change_findings(const BusinessCheckRun& run) {
  Findings out;
  // Pairs a pay line with the same employee's latest earlier one, from a run of the same frequency
  // and kind whose entry is live. The inner join drops an employee with no such line, so a first
  // payslip gives no finding.
  TAVORO_TRY(query_each_row(
      run.books.connection,
      "SELECT l.id,l.data_json,p.id AS prior_id,p.data_json AS prior_json FROM payroll_lines l"
      " JOIN payroll_runs r ON r.id=l.run_id JOIN payroll_lines p ON p.id=(SELECT old.id FROM"
      " payroll_lines old JOIN payroll_runs pr ON pr.id=old.run_id JOIN entry_state es ON"
      " es.entry_id=pr.entry_id AND es.live=1 WHERE old.employee_id=l.employee_id AND"
      " old.removed_at IS NULL AND pr.frequency=r.frequency AND pr.kind=r.kind AND"
      " pr.pay_date<r.pay_date ORDER BY pr.pay_date DESC,pr.created_at DESC,old.id DESC LIMIT 1)"
      // A draft correction restates a run already paid; it is no pay of its own
      // until it is approved.
      " WHERE l.removed_at IS NULL AND r.status<>'discarded' AND NOT (r.status='draft' AND"
      " r.copied_from IS NOT NULL) AND r.pay_date BETWEEN ?1 AND ?2 ORDER BY l.id",
      {run.period.start, run.period.end}, [&](RowMap&& row) -> core::Result<RowFlow> {
        const std::string_view current_line = TAVORO_TRY(row_str(row, "data_json"));
        const std::string_view previous_line = TAVORO_TRY(row_str(row, "prior_json"));
        const core::Amount current = TAVORO_TRY(run.reads().payroll_net_pay(current_line));
        const core::Amount previous = TAVORO_TRY(run.reads().payroll_net_pay(previous_line));
        // Subtracted in the wider type and brought back through safe_amount, so a difference too
        // large for an amount becomes an error instead of wrapping round.
        const core::Amount change =
            TAVORO_TRY(core::safe_amount(core::Wide{current} - core::Wide{previous}));
        const auto magnitude = [](core::Amount amount) {
          return amount < 0 ? -core::Wide{amount} : core::Wide{amount};
        };
        // More than a fifth either way, tested by multiplying so that a previous pay of zero needs
        // no division. From 10,000,000 to 12,000,000 both sides are 200,000,000 and nothing is
        // found; one unit more makes the left side 200,000,100.
        if (magnitude(change) * 100 > magnitude(previous) * 20) {
          std::string line_id = TAVORO_TRY(row_string(row, "id"));
          std::string previous_id = TAVORO_TRY(row_string(row, "prior_id"));
          TAVORO_TRY(
              keep_finding(out, run.finding({std::move(line_id), std::move(previous_id)}, change)));
        }
        return RowFlow::Continue;
      }));
  return out;
}

// A finding is a pair of bill and payment, placed in the period by the payment's date. The
// certificate must carry the payment's own entry, so a number filed for another payment of the
// same bill does not settle this one.
core::Result<Findings> wht_missing_findings(const BusinessCheckRun& run) {
  const auto rows = TAVORO_TRY(run.ids_in_period(
      "SELECT DISTINCT b.id,p.id AS payment_id FROM bills b JOIN bill_withholding w ON"
      " w.bill_id=b.id JOIN bill_payments a ON a.bill_id=b.id JOIN supplier_payments p ON"
      " p.id=a.payment_id JOIN entry_state s ON s.entry_id=p.entry_id AND s.live=1 WHERE"
      // Paying the bill writes its certificate row at once, unfiled: what is
      // missing is the certificate number KRA issues when it is filed.
      " json_array_length(w.elections)>0 AND p.date BETWEEN ?1 AND ?2 AND NOT EXISTS(SELECT 1"
      " FROM withholding_certificates c WHERE c.bill_id=b.id AND c.entry_id=p.entry_id AND"
      " c.certificate_number IS NOT NULL) ORDER BY b.id,p.id",
      {"id", "payment_id"}));
  Findings out;
  for (const auto& row : rows) TAVORO_TRY(keep_finding(out, run.finding(row)));
  return out;
}

core::Result<Findings> close_checklist_findings(const BusinessCheckRun& run) {
  const auto steps = TAVORO_TRY(run.reads().close_checklist_steps(run.books, run.period.end));
  Findings out;
  for (const ChecklistStep& step : steps) {
    if (step.done) continue;
    // Built without evidence, the id already ends in a colon, so adding the kind gives the doubled
    // colon of close_checklist::taxes.
    CheckFinding finding = TAVORO_TRY(run.finding({}));
    finding.id += ":" + step.kind;
    finding.summary = "Month-end " + step.kind + " check is unfinished.";
    out.push_back(std::move(finding));
  }
  return out;
}

using BusinessCheckFn = core::Result<Findings> (*)(const BusinessCheckRun&);

struct BusinessCheck {
  std::string_view check;
  BusinessCheckFn run;
};

// The keys must equal those of the catalogue's rows: run_business_check looks a row up here by its
// key.
constexpr BusinessCheck kBusinessChecks[] = {
    {"due_unpaid", due_unpaid_findings},
    {"three_way_mismatch", three_way_mismatch_findings},
    {"lock_date_status", lock_date_findings},
    {"depreciation_not_run", depreciation_findings},
    {"budget_overrun", budget_overrun_findings},
    {"po_over_remaining_budget", po_over_budget_findings},
    {"negative_at_location", negative_at_location_findings},
    {"margin_drop", margin_drop_findings},
    {"net_pay_change_unusual", net_pay_change_findings},
    {"wht_missing", wht_missing_findings},
    {"close_checklist", close_checklist_findings},
};

}  // namespace

// An absent list means that the key belongs to no business check, while an empty one means that
// the check ran and found nothing. A caller must keep the two apart.
core::Result<std::optional<std::vector<CheckFinding>>> run_business_check(
    BooksContext& books, const AiCheckServices& services, const core::CurrencyStyle& style,
    const AiReadRow& row, const CheckPeriod& period) {
  // Tested before a check runs, since the checks compare the end as text and cut its month out of
  // the first seven characters.
  TAVORO_TRY(core::parse_iso_date(period.end));
  for (const BusinessCheck& check : kBusinessChecks) {
    if (check.check != row.key) continue;
    const BusinessCheckRun run{books, services, style, row.key, period};
    std::optional<std::vector<CheckFinding>> findings = TAVORO_TRY(check.run(run));
    return findings;
  }
  return std::optional<std::vector<CheckFinding>>();
}

}  // namespace tavoro::db
