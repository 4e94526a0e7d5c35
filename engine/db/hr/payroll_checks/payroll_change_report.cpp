// A run beside the previous approved regular run of its frequency: who joined,
// who left and whose gross, net or pay items changed, with the back pay HR's
// events give this run's people. Reads only.
#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "core/identifier.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/base/store.hpp"
#include "db/hr/payroll_checks/payroll_checks.hpp"
#include "db/payroll/hr_feed/hr_pay_feed.hpp"
#include "db/payroll/runs/payroll_runs.hpp"

namespace tavoro::db {
namespace {

// The set sorts the names and keeps each once, which the comparison below depends on. Only names
// are compared, so an item whose amount alone changed shows up through gross or net, not here.
std::vector<std::string> item_names(const PayrollLine& line) {
  std::set<std::string> names;
  for (const PayrollItem& item : line.input.items) {
    names.emplace(core::trim_ascii_blanks(item.definition.name));
  }
  return {names.begin(), names.end()};
}

// Both lists must be sorted, as item_names returns them. {"House", "Meal"} against {"Meal"} gives
// {"House"}; swapping the arguments gives nothing.
std::vector<std::string> names_missing_from(const std::vector<std::string>& names,
                                            const std::vector<std::string>& others) {
  std::vector<std::string> missing;
  std::ranges::set_difference(names, others, std::back_inserter(missing));
  return missing;
}

core::Result<std::optional<PayrollRun>> previous_run(BooksContext& books, const PayrollRun& run) {
  // Only runs that start strictly before this one count, so another run for the same period is not
  // its predecessor. Drafts and reversed runs are passed over. If several share the latest start,
  // the later pay date wins, then the later creation. The frequency word is picked by the enum's
  // number, so kPayFrequencyWords must keep the enum's order.
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT id FROM payroll_runs WHERE id<>?1 AND kind='regular' AND frequency=?2 AND status "
      "IN ('approved','paid') AND reversal_entry_id IS NULL AND period_start<?3 ORDER BY "
      "period_start DESC,pay_date DESC,created_at DESC LIMIT 1",
      {run.id, std::string(kPayFrequencyWords[static_cast<std::size_t>(run.frequency)]),
       run.period_start}));
  if (!row) return std::nullopt;
  const std::string_view id = TAVORO_TRY(row_str(*row, "id"));
  TAVORO_TRY(core::check_identifier(id));
  PayrollRun previous = TAVORO_TRY(load_payroll_run(books, id));
  return previous;
}

// Each person is viewed as of the period's end, and their pay history is read once and handed to
// the arrears calculation. Entries follow the order of the run's lines. One failed read fails the
// whole report, so a partial list of back pay is not shown.
core::Status add_arrears(BooksContext& books, const PayrollRun& run,
                         std::vector<ArrearsFeed>& arrears) {
  const HrPaySources& hr = hr_pay_sources();
  for (const PayrollLine& line : run.lines) {
    const HrEmployeeView view =
        TAVORO_TRY(load_hr_employee(books, line.employee.id, run.period_end));
    const std::vector<HrPayEvent> history = TAVORO_TRY(hr.pay_history(books, view.id));
    const std::vector<ArrearsFeed> owed =
        TAVORO_TRY(hr.pay_arrears(books, view, history, run.period_start, run.period_end, run.id));
    arrears.insert(arrears.end(), owed.begin(), owed.end());
  }
  return {};
}

// Fills only the side the person has: a leaver gets the previous amounts and all items as removed,
// anyone else the current amounts and all items as added. The other side stays 0 or empty. For
// Changed the caller must still set the previous amounts and replace added with the real
// difference.
PayrollChangeRow row_of(const PayrollLine& line, PayChangeKind kind) {
  PayrollChangeRow row{
      .employee_id = line.employee.id, .name = line.employee.data.name, .kind = kind};
  if (kind == PayChangeKind::Left) {
    row.previous_gross = line.calculated.gross;
    row.previous_net = line.calculated.net_pay;
    row.removed = item_names(line);
  } else {
    row.gross = line.calculated.gross;
    row.net = line.calculated.net_pay;
    row.added = item_names(line);
  }
  return row;
}

std::string_view change_kind_word(PayChangeKind kind) {
  switch (kind) {
    case PayChangeKind::Joined:
      return "joined";
    case PayChangeKind::Left:
      return "left";
    case PayChangeKind::Changed:
      break;
  }
  return "changed";
}

}  // namespace

core::Result<PayrollChangeReport> payroll_change_report(BooksContext& books,
                                                        std::string_view run_id) {
  TAVORO_TRY(core::check_identifier(run_id));
  const PayrollRun run = TAVORO_TRY(load_payroll_run(books, run_id));
  PayrollChangeReport report;
  // Done before the previous run is looked up, so the first run of a frequency, which has nothing
  // to compare with, still reports its back pay.
  TAVORO_TRY(add_arrears(books, run, report.arrears));
  const std::optional<PayrollRun> previous = TAVORO_TRY(previous_run(books, run));
  if (!previous) return report;
  report.previous_run_id = previous->id;
  report.previous_label = previous->label;

  // The map holds pointers into previous->lines, so previous must stay alive and its lines unmoved
  // until the leavers are added below.
  std::map<std::string, const PayrollLine*> before;
  for (const PayrollLine& line : previous->lines) before[line.employee.id] = &line;
  std::set<std::string> present;
  for (const PayrollLine& line : run.lines) {
    present.insert(line.employee.id);
    const auto found = before.find(line.employee.id);
    if (found == before.end()) {
      report.rows.push_back(row_of(line, PayChangeKind::Joined));
      continue;
    }
    const PayrollLine& earlier = *found->second;
    const std::vector<std::string> now = item_names(line);
    const std::vector<std::string> then = item_names(earlier);
    PayrollChangeRow row = row_of(line, PayChangeKind::Changed);
    row.previous_gross = earlier.calculated.gross;
    row.previous_net = earlier.calculated.net_pay;
    // The argument order decides the meaning: items now but not then were added, items then but
    // not now were removed.
    row.added = names_missing_from(now, then);
    row.removed = names_missing_from(then, now);
    // Someone whose pay and items are all the same gets no row. Swapping "Meal" for "Travel" at
    // the same amount leaves gross and net equal but is still reported, through added and removed.
    if (row.gross != row.previous_gross || row.net != row.previous_net || !row.added.empty() ||
        !row.removed.empty()) {
      report.rows.push_back(std::move(row));
    }
  }
  // Whoever is in the previous run but was not seen in this one has left. This has to follow the
  // loop above, which completes present.
  for (const auto& [employee_id, line] : before) {
    if (!present.contains(employee_id)) report.rows.push_back(row_of(*line, PayChangeKind::Left));
  }
  // Joined, changed and left rows are mixed by name. Rows with equal names keep their order, so
  // this run's lines come before leavers. The comparison is by byte, which puts capitals before
  // small letters.
  std::ranges::stable_sort(report.rows, {}, &PayrollChangeRow::name);
  return report;
}

core::Json payroll_change_report_json(const PayrollChangeReport& report) {
  core::Json rows = core::Json::array();
  for (const PayrollChangeRow& row : report.rows) {
    core::Json one = core::Json::object();
    one["employeeId"] = row.employee_id;
    one["name"] = row.name;
    one["kind"] = change_kind_word(row.kind);
    one["previousGross"] = row.previous_gross;
    one["gross"] = row.gross;
    one["previousNet"] = row.previous_net;
    one["net"] = row.net;
    one["added"] = row.added;
    one["removed"] = row.removed;
    rows.push_back(std::move(one));
  }
  core::Json arrears = core::Json::array();
  for (const ArrearsFeed& entry : report.arrears) arrears.push_back(arrears_feed_to_json(entry));
  core::Json out = core::Json::object();
  // Without a previous run both keys are sent as null rather than left out, so a reader can tell
  // "nothing to compare with" from a comparison that found no changes, where the id is present and
  // rows is empty.
  out["previousRunId"] = report.previous_run_id ? core::Json(*report.previous_run_id) : nullptr;
  out["previousLabel"] = report.previous_label ? core::Json(*report.previous_label) : nullptr;
  out["rows"] = std::move(rows);
  out["arrears"] = std::move(arrears);
  return out;
}

}  // namespace tavoro::db
