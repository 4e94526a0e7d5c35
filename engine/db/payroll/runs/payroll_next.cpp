/*
 * Answers where the current month's pay stands and what the last paid month came to. The reply
 * starts from the values for a month without a run, which the chosen run then overwrites. A
 * separate look back finds the latest earlier period with a standing run and adds up its net pay.
 */
#include "db/payroll/runs/payroll_next.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/approvals/approvals.hpp"
#include "db/base/query_records.hpp"
#include "db/base/store.hpp"
#include "db/payroll/due/payroll_due.hpp"
#include "db/payroll/employees/people_reads.hpp"
#include "db/payroll/lines/payroll_line.hpp"
#include "db/payroll/runs/payroll_runs.hpp"
#include "db/payroll_links/run_recorded.hpp"

namespace tavoro::db {
namespace {

// chosen_run relies on this order to tell the first unpaid run from the last paid one; the id
// settles runs that share a pay date.
constexpr std::string_view kMonthRunsSql =
    "SELECT id FROM payroll_runs WHERE period=? AND status<>'discarded' AND "
    "reversal_entry_id IS NULL ORDER BY pay_date,id";

// A run counts as last month's pay only while it stands recorded, and its
// posting, if it has one, stands.
constexpr std::string_view kLastPeriodSql =
    "SELECT r.period FROM payroll_runs r WHERE r.period<? AND " TAVORO_RUN_STANDING
    " AND (r.entry_id IS NULL OR EXISTS(SELECT 1 FROM entry_state s WHERE s.entry_id=r.entry_id "
    "AND s.live=1)) ORDER BY r.period DESC,r.pay_date DESC LIMIT 1";

// The conditions on a run match those of kLastPeriodSql and must change with them, or the net
// would cover other runs than the ones that made the period count. It takes the lines of all such
// runs in the period, not just the latest.
constexpr std::string_view kPeriodLinesSql =
    "SELECT l.data_json FROM payroll_runs r JOIN payroll_lines l ON l.run_id=r.id WHERE "
    "r.period=? AND " TAVORO_RUN_STANDING
    " AND (r.entry_id IS NULL OR EXISTS(SELECT 1 FROM "
    "entry_state s WHERE s.entry_id=r.entry_id AND s.live=1))";

// The defaults are the answer for a month without a run.
struct NextRun {
  std::string period;
  std::string label;
  std::string pay_date;
  // A view owns no text, so it may only point at something that outlives it; take_run sets it to
  // string literals.
  std::string_view status = "none";
  bool awaiting_approval = false;
  std::optional<std::string> run_id;
};

// The first of the month's standing runs not yet paid, or the last when all are.
core::Result<std::optional<PayrollRun>> chosen_run(BooksContext& books, std::string_view month) {
  const std::vector<RowMap> rows =
      TAVORO_TRY(query_all_rows(books.connection, kMonthRunsSql, {std::string(month)}));
  std::optional<PayrollRun> chosen;
  for (const RowMap& row : rows) {
    const std::string_view id = TAVORO_TRY(row_str(row, "id"));
    PayrollRun run = TAVORO_TRY(load_payroll_run(books, id));
    if (run.reversal_entry_id) continue;
    const bool paid = run.status == PayrollRunStatus::Paid;
    // Each run replaces the one before until an unpaid one stops the loop. Paid, draft, draft
    // gives the second run; paid, paid gives the last; no rows gives nothing.
    chosen = std::move(run);
    if (!paid) break;
  }
  return chosen;
}

core::Status take_run(BooksContext& books, const PayrollRun& run, NextRun& next) {
  next.run_id = run.id;
  next.pay_date = run.pay_date;
  next.label = run.label;
  switch (run.status) {
    case PayrollRunStatus::Approved:
      next.status = "approved";
      return {};
    case PayrollRunStatus::Paid:
      next.status = "paid";
      return {};
    case PayrollRunStatus::Draft:
      break;
  }
  // Only a draft gets this far. It awaits approval either because it is marked prepared, which
  // settles it without another read, or because its approval state is pending.
  next.status = "draft";
  if (run.prepared_at) {
    next.awaiting_approval = true;
    return {};
  }
  const ApprovalState state = TAVORO_TRY(load_approval_state(books, "payroll_run", run.id));
  next.awaiting_approval = state.status == ApprovalStatus::PendingApproval;
  return {};
}

core::Result<core::Amount> period_net(BooksContext& books, std::string_view period) {
  core::Amount net = 0;
  TAVORO_TRY(query_each_row(books.connection, kPeriodLinesSql, {std::string(period)},
                            [&net](RowMap&& row) -> core::Result<RowFlow> {
                              const std::string_view text = TAVORO_TRY(row_str(row, "data_json"));
                              const PayrollLine line = TAVORO_TRY(deserialize_payroll_line(text));
                              // One line that cannot be read or added ends the query with its
                              // error, so the net is never a partial sum.
                              net = TAVORO_TRY(core::add_amounts(net, line.result.net_pay));
                              return RowFlow::Continue;
                            }));
  return net;
}

core::Result<core::Json> payroll_next_command(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  const PayrollNextQuery query =
      TAVORO_TRY(core::read_checked_record<PayrollNextQuery>(argument_at(args, 0)));
  NextRun next;
  // The first seven characters of the date are its month: "2025-06-14" gives "2025-06".
  next.period = query.today.substr(0, 7);
  // Holds until take_run puts the run's own pay date in its place, and also goes into the label
  // made below.
  next.pay_date = TAVORO_TRY(parse_payroll_month(next.period));
  const std::string start = TAVORO_TRY(payroll_month_start(next.period));
  next.label = TAVORO_TRY(payroll_period_label(next.period, start, next.pay_date));
  // Both bounds are today, so the headcount is of people in service today, whoever is on the run.
  const std::vector<Employee> in_service =
      TAVORO_TRY(employees_in_service(books, query.today, query.today));
  const auto headcount = static_cast<std::int64_t>(in_service.size());
  const std::optional<PayrollRun> run = TAVORO_TRY(chosen_run(books, next.period));
  if (run) TAVORO_TRY(take_run(books, *run, next));
  // Periods compare as text, which for YYYY-MM is also date order: "2024-12" comes before
  // "2025-01".
  const SqlValue last = TAVORO_TRY(query_scalar(books.connection, kLastPeriodSql, {next.period}));
  // Null when the scalar holds no text, as when no earlier period qualifies. It points into
  // `last`, which has to stay alive while it is used.
  const auto* last_period = std::get_if<std::string>(&last);

  core::Json reply = core::Json::object();
  reply["period"] = next.period;
  reply["label"] = next.label;
  reply["payDate"] = next.pay_date;
  reply["status"] = next.status;
  reply["awaitingApproval"] = next.awaiting_approval;
  reply["runId"] = next.run_id ? core::Json(*next.run_id) : core::Json();
  reply["headcount"] = headcount;
  reply["lastPeriod"] = last_period ? core::Json(*last_period) : core::Json();
  if (last_period) {
    const core::Amount net = TAVORO_TRY(period_net(books, *last_period));
    reply["lastNet"] = net;
  } else {
    // Null rather than 0, so that having no earlier pay can be told from a net of zero.
    reply["lastNet"] = core::Json();
  }
  return reply;
}

}  // namespace

BindingTable payroll_next_bindings() {
  // Static, so the array still exists after the return for a table that refers to it.
  static constexpr MethodBinding kBindings[] = {{"payrollNext", payroll_next_command}};
  return kBindings;
}

}  // namespace tavoro::db
