// The exits a pay run carries, through the links HR installs, at each step of
// the run: checked before recording, settled once recorded, reopened when the
// run is reversed or discarded.
#include "db/payroll/supplementary/final_pay_links.hpp"

#include <algorithm>
#include <atomic>
#include <nlohmann/json.hpp>
#include <set>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/payroll/hr_feed/daily_pay_changes.hpp"
#include "db/payroll/hr_feed/generated_input.hpp"
#include "db/payroll/hr_feed/hr_pay_feed.hpp"
#include "db/payroll/hr_feed/spell_share.hpp"
#include "db/payroll/items/pay_items.hpp"
#include "db/payroll/lines/line_input.hpp"
#include "db/payroll/payroll_money.hpp"
#include "db/payroll/runs/payroll_runs.hpp"

namespace tavoro::db {
namespace {

// Installed once when HR's methods are gathered; the same for every book.
std::atomic<const PayrollExitLinks*> g_links{nullptr};

// Gives a pointer into the run's own lines, so it is valid only while that run lives and its lines
// are not changed. An employee with no line gives null, which the callers treat differently:
// recording asks for the line to be restored, relinking a copy reports a storage error.
const PayrollLine* employee_line(const PayrollRun& run, std::string_view employee_id) {
  for (const PayrollLine& line : run.lines) {
    if (line.employee.id == employee_id) return &line;
  }
  return nullptr;
}

// Keeps the order the earlier lines come in. The result is compared whole with the stored array,
// so the same ids in another order count as a change.
core::Json prior_ids(const EarlierMonthLines& earlier) {
  core::Json out = core::Json::array();
  for (const PayrollLine& line : earlier.lines) out.push_back(line.id);
  return out;
}

// What the line's input recovers of salary advances.
core::Result<core::Amount> advance_recovered(const PayrollLineInput& input) {
  // Only items treated as an advance count, whatever their id, so a regular line's recovery and a
  // final pay's are summed alike. With none, the total is 0.
  core::Amount total = 0;
  for (const PayrollItem& item : input.items) {
    if (item.definition.treatment != PayItemTreatment::Advance) continue;
    const core::Amount amount = TAVORO_TRY(payroll_item_amount(item));
    total = TAVORO_TRY(money_add(total, amount));
  }
  return total;
}

// Works the final period out again from the books instead of reading a stored list, so a line
// posted or reversed since the final pay was prepared shows up as a different array.
core::Result<core::Json> period_line_ids(BooksContext& books, const FinalPayExit& exit) {
  const LeaverFinalPeriod final =
      TAVORO_TRY(leaver_final_period(books, exit.employee_id, exit.last_day));
  return line_ids_json(final.account.paid_line_ids);
}

}  // namespace

core::Result<LeaverFinalPeriod> leaver_final_period(BooksContext& books,
                                                    std::string_view employee_id,
                                                    std::string_view last_day) {
  LeaverFinalPeriod out;
  out.view = TAVORO_TRY(load_hr_employee(books, employee_id, last_day));
  // Must come before the account is worked out, since that reads the view: the employment is made
  // to end on the exit's last day whatever end the loaded record carries.
  out.view.spell_end = std::string(last_day);
  out.account = TAVORO_TRY(final_period_pay(books, out.view, last_day));
  return out;
}

core::Json line_ids_json(const std::vector<std::string>& ids) {
  core::Json out = core::Json::array();
  for (const std::string& id : ids) out.push_back(id);
  return out;
}

void install_payroll_exit_links(const PayrollExitLinks& links) {
  // The links are copied into storage that lasts as long as the program, so the caller's object
  // may go once this returns. The pointer is published only after the copy is complete.
  static PayrollExitLinks kept;
  kept = links;
  g_links.store(&kept);
}

// For callers that already have an exit in hand and cannot go on without the links. Those that
// only ask whether a run has exits read the pointer themselves and take null as none.
core::Result<const PayrollExitLinks*> installed_exit_links() {
  const PayrollExitLinks* links = g_links.load();
  if (links == nullptr) return std::unexpected(core::not_found("Exit not found"));
  return links;
}

// Finds another live run of the month with a final pay for the employee, reads the exit's id out
// of the item's id, and returns the line ids its prepared record counted. No such run gives
// nullopt; a run whose record keeps no list gives an empty vector, so callers can tell the two
// apart.
core::Result<std::optional<std::vector<std::string>>> final_pay_found_lines(
    BooksContext& books, std::string_view employee_id, std::string_view period,
    std::string_view run_id) {
  // The month's runs first, as `final_pay_held_elsewhere` reads them.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT r.id AS run_id,json_extract(i.value,'$.definition.id') AS item FROM payroll_runs r "
      "CROSS JOIN payroll_lines l ON l.run_id=r.id AND l.employee_id=? CROSS JOIN "
      "json_each(l.data_json,'$.input.items') i WHERE r.period=? AND r.id<>? AND "
      "l.removed_at IS NULL AND r.status<>'discarded' AND r.reversal_entry_id IS NULL AND "
      "json_extract(i.value,'$.definition.id') LIKE 'exit:%' LIMIT 1",
      {std::string(employee_id), std::string(period), std::string(run_id)}));
  if (rows.empty()) return std::nullopt;
  const std::string holder = TAVORO_TRY(row_string(rows.front(), "run_id"));
  const std::string item = TAVORO_TRY(row_string(rows.front(), "item"));
  constexpr std::string_view kPrefix = "exit:";
  // The search starts past the prefix to find the colon that closes the exit's id. For
  // "exit:E7:salary" it starts at 5 and finds 7, so the two characters from 5 give "E7". An id
  // without a second colon cannot have been built by the final pay and is reported as a damaged
  // database.
  const std::size_t end = item.find(':', kPrefix.size());
  if (end == std::string::npos) return std::unexpected(core::invalid_database());
  const PayrollExitLinks* links = TAVORO_TRY(installed_exit_links());
  const core::Json prepared = TAVORO_TRY(
      links->prepared_on_run(books, item.substr(kPrefix.size(), end - kPrefix.size()), holder));
  std::vector<std::string> found;
  if (!prepared.contains("periodLineIds") || !prepared["periodLineIds"].is_array()) return found;
  for (const core::Json& id : prepared["periodLineIds"]) {
    if (!id.is_string()) return std::unexpected(core::invalid_database());
    found.push_back(id.get<std::string>());
  }
  return found;
}

core::Result<std::vector<std::string>> payroll_run_exits(BooksContext& books,
                                                         std::string_view run_id,
                                                         bool approved_only) {
  // Without HR's links a run simply has no exits, so recording, settling and reversing a run work
  // in a book where they were never installed.
  const PayrollExitLinks* links = g_links.load();
  if (links == nullptr) return std::vector<std::string>{};
  return links->exits_of_run(books, run_id, approved_only);
}

core::Result<std::vector<LiveExit>> live_exits_from(BooksContext& books, std::string_view date) {
  const PayrollExitLinks* links = g_links.load();
  if (links == nullptr) return std::vector<LiveExit>{};
  return links->live_exits_from(books, date);
}

// Holds each approved exit of the run to what was frozen when its final pay was prepared: the
// line's input, the earlier months' lines and the lines that paid the final period. A difference
// in one of them refuses the recording, because the amounts were worked out from all three.
core::Status check_run_exits_before_recording(BooksContext& books, std::string_view run_id) {
  const std::vector<std::string> exits = TAVORO_TRY(payroll_run_exits(books, run_id, true));
  if (exits.empty()) return {};
  const PayrollExitLinks* links = TAVORO_TRY(installed_exit_links());
  const PayrollRun run = TAVORO_TRY(load_payroll_run(books, run_id));
  const PayrollRunContext context = TAVORO_TRY(effective_payroll_settings(books, run.id));
  for (const std::string& exit_id : exits) {
    const FinalPayExit exit = TAVORO_TRY(links->load(books, exit_id));
    const core::Json prepared = TAVORO_TRY(links->prepared_on_run(books, exit_id, run_id));
    const PayrollLine* line = employee_line(run, exit.employee_id);
    if (line == nullptr) {
      return std::unexpected(
          core::invalid_input("The final-pay line was removed. Restore it before recording"));
    }
    // A record without the key reads as null, which never equals a line's input, so it is refused
    // rather than let through. Both sides come from the same serializer, so an edit to anything it
    // writes is noticed.
    const core::Json input = prepared.contains("input") ? prepared["input"] : core::Json(nullptr);
    if (input != line_input_audit_detail(line->input)) {
      return std::unexpected(core::invalid_input(
          "Final dues are frozen. Reverse or cancel the exit to change its amounts"));
    }
    const EarlierMonthLines earlier =
        TAVORO_TRY(earlier_month_lines(books, context, exit.employee_id));
    const core::Json prior =
        prepared.contains("priorLineIds") ? prepared["priorLineIds"] : core::Json(nullptr);
    const core::Json period =
        prepared.contains("periodLineIds") ? prepared["periodLineIds"] : core::Json(nullptr);
    const core::Json period_now = TAVORO_TRY(period_line_ids(books, exit));
    // Both lists are compared as they stand now. If the record holds ["L1"] and a second line L2
    // has since been posted for the period, ["L1"] differs from ["L1","L2"] and the exit has to be
    // prepared again.
    if (prior != prior_ids(earlier) || period != period_now) {
      return std::unexpected(core::invalid_input(
          "Earlier pay changed after final pay was prepared. Reopen and prepare the exit again"));
    }
    // The same exit key that preparing the final pay claims. It is added only after this exit has
    // passed the comparisons above.
    const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Exit, exit_id));
    TAVORO_TRY(add_claim_doc(books, key));
  }
  return {};
}

namespace {

// Whether the line of a copy pays back no more than a line the final pay
// counted as paid when it was prepared: the run it copies, or the one that
// run copied, back along the chain (64 runs at most). The final pay left that
// line's pay to the runs whole, days past the last day too, which its salary
// already netted, so paying it again restores what the final pay settled.
core::Result<bool> copy_restores_counted_line(BooksContext& books, const PayrollRun& run,
                                              const PayrollLine& line,
                                              const std::vector<std::string>& counted) {
  std::optional<std::string> source = run.copied_from;
  // The bound ends the walk even if the stored links form a loop. A run that is no copy has no
  // source, so the loop is skipped and the answer is false.
  for (int looked = 0; source && looked < 64; ++looked) {
    const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
        books.connection,
        "SELECT l.id,json_extract(l.data_json,'$.basicAmount') AS basic,r.copied_from FROM "
        "payroll_runs r LEFT JOIN payroll_lines l ON l.run_id=r.id AND l.employee_id=? AND "
        "l.removed_at IS NULL WHERE r.id=?",
        {line.employee.id, *source}));
    if (!row) return false;
    const std::optional<std::string> id = TAVORO_TRY(row_text(*row, "id"));
    // The left join still returns a row when the source run has no standing line for the employee.
    // The chain is broken there, and older runs are not searched.
    if (!id) return false;
    if (std::ranges::find(counted, *id) != counted.end()) {
      const std::int64_t basic = TAVORO_TRY(row_int(*row, "basic"));
      // The nearest counted line decides. If it paid a basic of 30,000, a copy paying 30,000 or
      // less restores it and one paying 31,000 does not, even if an older run in the chain paid
      // more.
      return line.basic_amount <= basic;
    }
    source = TAVORO_TRY(row_text(*row, "copied_from"));
  }
  return false;
}

}  // namespace

// Stops a regular run from paying again what a final pay in another run has covered. For each
// leaver found, the pay and the advance recovery on the line are compared with what HR's feed
// would give now; one-off runs are not checked here.
core::Status check_final_periods_paid_once(BooksContext& books, const PayrollRun& run) {
  if (run.kind != PayrollRunKind::Regular) return {};
  // A final pay the run's days could reach is in a run of a month from the
  // run's first day to its last: only its leavers are looked at further.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT DISTINCT l.employee_id FROM payroll_runs r CROSS JOIN payroll_lines l ON "
      "l.run_id=r.id WHERE r.period BETWEEN ? AND ? AND r.id<>? AND r.status<>'discarded' AND "
      "r.reversal_entry_id IS NULL AND l.removed_at IS NULL AND instr(l.data_json,'\"exit:')>0 "
      "AND EXISTS(SELECT 1 FROM json_each(l.data_json,'$.input.items') WHERE "
      "json_extract(value,'$.definition.id') LIKE 'exit:%')",
      {run.period_start.substr(0, 7), run.period_end.substr(0, 7), run.id}));
  std::set<std::string> leavers;
  for (const RowMap& row : rows) {
    std::string id = TAVORO_TRY(row_string(row, "employee_id"));
    leavers.insert(std::move(id));
  }
  if (leavers.empty()) return {};
  const PayrollRunContext context = TAVORO_TRY(effective_payroll_settings(books, run.id));
  for (const PayrollLine& line : run.lines) {
    if (!leavers.contains(line.employee.id)) continue;
    // A line that is itself a final pay is passed over, since its amounts are held to the prepared
    // record by check_run_exits_before_recording.
    const bool final_pay = std::ranges::any_of(line.input.items, [](const PayrollItem& item) {
      return item.definition.id.starts_with("exit:");
    });
    if (final_pay) continue;
    const HrEmployeeView view =
        TAVORO_TRY(load_hr_employee(books, line.employee.id, run.period_end));
    const std::optional<FinalPeriodHeld> held = TAVORO_TRY(
        final_period_held_elsewhere(books, view, run.period_start, run.period_end, run.id));
    if (!held) continue;
    const Employee employee = TAVORO_TRY(load_pay_employee(books, line.employee, run.period_end));
    const PayrollLineInput owed = TAVORO_TRY(hr_pay_feed(books, context, employee));
    // Basic pay and pay changes are compared as one sum, so an amount may move between them. With
    // 12,000 basic and 500 of changes owed, up to 12,500 passes; a line paying 13,000 must be
    // shown to restore a counted line.
    core::Amount allowed = TAVORO_TRY(line_basic_amount(owed));
    const core::Amount owed_changes = TAVORO_TRY(pay_change_total(owed.items));
    allowed = TAVORO_TRY(money_add(allowed, owed_changes));
    const core::Amount changes = TAVORO_TRY(pay_change_total(line.input.items));
    const core::Amount pays = TAVORO_TRY(money_add(line.basic_amount, changes));
    const core::Amount recovers = TAVORO_TRY(advance_recovered(line.input));
    const core::Amount left = TAVORO_TRY(advance_recovered(owed));
    if (pays > allowed) {
      // Looked up only once the line pays too much, as it costs further queries. The month asked
      // for is that of the employment's end, the one prepare_final_pay takes from the exit's last
      // day.
      const std::optional<std::vector<std::string>> counted = TAVORO_TRY(
          final_pay_found_lines(books, line.employee.id, view.spell_end->substr(0, 7), run.id));
      bool restores = false;
      if (counted) restores = TAVORO_TRY(copy_restores_counted_line(books, run, line, *counted));
      if (!restores) {
        return std::unexpected(
            core::invalid_input(employee.data.name + std::string(kFinalPeriodPaidElsewhere)));
      }
    }
    // Tested apart from the pay, so a copy that restores a counted line is still refused here if
    // it recovers, say, 5,000 of an advance with 3,000 left.
    if (recovers > left) {
      return std::unexpected(
          core::invalid_input(employee.data.name + std::string(kAdvanceRecoveredElsewhere)));
    }
  }
  return {};
}

// Takes the same approved exits that the check before recording went through. The first failure
// ends the loop and is returned, leaving later exits unsettled by this call.
core::Status settle_run_exits(BooksContext& books, std::string_view run_id) {
  const std::vector<std::string> exits = TAVORO_TRY(payroll_run_exits(books, run_id, true));
  for (const std::string& exit_id : exits) {
    const PayrollExitLinks* links = TAVORO_TRY(installed_exit_links());
    TAVORO_TRY(links->settle(books, exit_id, run_id));
  }
  return {};
}

core::Status reopen_run_exits_after_loss(BooksContext& books, std::string_view run_id) {
  const PayrollExitLinks* links = g_links.load();
  if (links == nullptr) return {};
  // Passes false for approved_only, unlike the check and the settling, so the list is not narrowed
  // to approved exits.
  const std::vector<std::string> linked = TAVORO_TRY(links->exits_of_run(books, run_id, false));
  for (const std::string& exit_id : linked) {
    TAVORO_TRY(links->reopen_after_reversal(books, exit_id));
  }
  return {};
}

core::Status reopen_run_exits_after_reversal(BooksContext& books, std::string_view run_id,
                                             std::string_view copy_id) {
  const PayrollExitLinks* links = g_links.load();
  if (links == nullptr) return {};
  // The run's exits are reopened before the list of those to link again is read. If that list is
  // empty, the copy needs no link and is not even loaded.
  TAVORO_TRY(reopen_run_exits_after_loss(books, run_id));
  const std::vector<std::string> settled = TAVORO_TRY(links->reopened_from_run(books, run_id));
  if (settled.empty()) return {};
  // The copy carries the same final pay, so it settles those exits again once
  // it is recorded.
  const PayrollRun copy = TAVORO_TRY(load_payroll_run(books, copy_id));
  const PayrollRunContext context = TAVORO_TRY(effective_payroll_settings(books, copy.id));
  for (const std::string& exit_id : settled) {
    const FinalPayExit exit = TAVORO_TRY(links->load(books, exit_id));
    const PayrollLine* line = employee_line(copy, exit.employee_id);
    // The copy is expected to carry the leaver's line, so a missing one is reported as a storage
    // error and not as input the user could correct.
    if (line == nullptr) return std::unexpected(core::storage_error());
    const EarlierMonthLines earlier =
        TAVORO_TRY(earlier_month_lines(books, context, exit.employee_id));
    // Builds the keys that check_run_exits_before_recording compares, from the copy's line and the
    // books as they stand now. Carrying over the reversed run's lists could name lines that no
    // longer count, and the copy would then be refused.
    core::Json prepared = core::Json::object();
    prepared["runId"] = copy.id;
    prepared["input"] = line_input_audit_detail(line->input);
    prepared["priorLineIds"] = prior_ids(earlier);
    prepared["periodLineIds"] = TAVORO_TRY(period_line_ids(books, exit));
    prepared["note"] = "Correction after recorded payroll reversal";
    // The copy pays the reversed run's line, so what that final pay could not
    // take back still holds for it. A run with no prepared record of the exit's
    // own has nothing to hand on, and the copy is linked as before.
    const core::Result<core::Json> reversed = links->prepared_on_run(books, exit_id, run_id);
    // A failed lookup is not passed on: it is treated like a record without the key, and the rest
    // of the record is still linked.
    if (reversed && reversed->is_object() && reversed->contains("recoveredApart")) {
      prepared["recoveredApart"] = (*reversed)["recoveredApart"];
    }
    // Linking comes last, so a failure while the record is built leaves this exit without a link
    // to the copy.
    TAVORO_TRY(links->link_run(books, exit_id, copy.id, prepared, false));
  }
  return {};
}

// A discarded run has no copy to carry the final pay on, so its exits are only reopened and
// nothing is linked in its place.
core::Status reopen_run_exits_after_discard(BooksContext& books, std::string_view run_id) {
  const PayrollExitLinks* links = g_links.load();
  if (links == nullptr) return {};
  const std::vector<std::string> linked = TAVORO_TRY(links->exits_of_run(books, run_id, false));
  for (const std::string& exit_id : linked) {
    TAVORO_TRY(links->reopen_after_discard(books, exit_id));
  }
  return {};
}

}  // namespace tavoro::db
