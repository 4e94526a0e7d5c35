// The leaver's final pay line: the items rebuilt from the frozen dues, the line
// worked out like any other and stored in the month's draft run or in a one-off
// run made for it, with the exit linked to that run.
#include "db/payroll/supplementary/final_pay_run.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/approvals/document_dims.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/write_transaction.hpp"
#include "db/payroll/due/payroll_due.hpp"
#include "db/payroll/hr_feed/advance_balances.hpp"
#include "db/payroll/hr_feed/final_month_pay.hpp"
#include "db/payroll/hr_feed/generated_input.hpp"
#include "db/payroll/hr_feed/hr_pay_feed.hpp"
#include "db/payroll/hr_feed/recurring_share.hpp"
#include "db/payroll/items/request_pay_items.hpp"
#include "db/payroll/lines/payroll_line.hpp"
#include "db/payroll/payroll_money.hpp"
#include "db/payroll/runs/payroll_runs.hpp"
#include "db/payroll/supplementary/final_pay_cap.hpp"
#include "db/payroll/supplementary/final_pay_links.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditHrExitPayrollPrepared{"hr.exit.payroll_prepared", FieldClass::Pay};

// Items the final line makes again from the dues: the exit's own, and the
// claims and requests the dues already count.
bool automatic_item(const PayrollItem& item) {
  const std::string& id = item.definition.id;
  return id.starts_with("exit:") || id.starts_with("overtime:") || id.starts_with("claim-") ||
         id.starts_with("request-") || id.starts_with("arrears:") ||
         item.definition.treatment == PayItemTreatment::Advance;
}

core::Result<PayrollItem> checked_item(PayItemDefinition definition, core::Amount rate) {
  TAVORO_TRY(core::check_identifier(definition.id));
  return PayrollItem{.definition = std::move(definition), .rate = rate, .units_milli = 1000};
}

std::string spaced(std::string text) {
  for (char& c : text) {
    if (c == '_') c = ' ';
  }
  return text;
}

// Pay earlier lines paid beyond what the leaver was owed comes back out of
// the same pay: a deduction treated for tax and the levies as the pay it
// takes back, which the final pay's cap cuts and says apart as any recovery.
core::Result<PayrollItem> paid_ahead_item(PayItemDefinition definition, std::string_view what,
                                          core::Amount amount) {
  definition.kind = PayItemKind::Deduction;
  definition.treatment = PayItemTreatment::Ordinary;
  definition.account_id.reset();
  definition.name = std::string(what) + std::string(kPaidAheadSuffix);
  // An earning named near the limit is named by what it is.
  if (definition.name.size() > kMaxPayItemNameBytes) {
    definition.name = "Pay" + std::string(kPaidAheadSuffix);
  }
  return checked_item(std::move(definition), amount);
}

core::Result<PayrollItem> dues_line_item(std::string_view exit_id, const FinalPayDuesLine& line,
                                         core::Amount remaining) {
  PayItemDefinition definition{.id = "exit:" + std::string(exit_id) + ":" + line.item,
                               .name = "Final pay: " + spaced(line.item),
                               .shif = line.shif,
                               .ahl = line.ahl};
  if (remaining >= 0) {
    definition.taxable = line.taxable;
    definition.pensionable = line.nssf;
    return checked_item(std::move(definition), remaining);
  }
  if (line.item == "salary") {
    definition.taxable = true;
    definition.pensionable = line.nssf;
    return paid_ahead_item(std::move(definition), "Salary", -remaining);
  }
  definition.kind = PayItemKind::Deduction;
  return checked_item(std::move(definition), -remaining);
}

// The source of a recovery of a staff request's stock, before the request's id.
constexpr std::string_view kRequest = "request:";

core::Result<std::string> stock_recovery_account(BooksContext& books, std::string_view request_id) {
  const std::optional<RequestPayFulfilment> fulfilment =
      TAVORO_TRY(request_live_fulfilment(books, request_id));
  if (!fulfilment) {
    return std::unexpected(
        core::invalid_input("The stock recovery changed. Review the exit before settlement"));
  }
  if (fulfilment->move_ids.empty()) return std::unexpected(core::storage_error());
  const SqlValue account = TAVORO_TRY(
      query_scalar(books.connection, "SELECT counter_account_id FROM stock_moves WHERE id=?",
                   {fulfilment->move_ids.front()}));
  const auto* text = std::get_if<std::string>(&account);
  if (text == nullptr) return std::unexpected(core::storage_error());
  return *text;
}

core::Result<PayrollItem> recovery_item(BooksContext& books, const PayrollRunContext& context,
                                        std::string_view exit_id,
                                        const FinalPayRecovery& recovery) {
  PayItemDefinition definition{
      .id = "exit:" + std::string(exit_id) + ":recovery:" + recovery.source,
      .name = "Recovery: " + (recovery.label.empty() ? recovery.source : recovery.label),
      .kind = PayItemKind::Deduction,
      .shif = false,
      .ahl = false};
  if (recovery.source == "advance") definition.treatment = PayItemTreatment::Advance;
  if (recovery.source.starts_with(kRequest)) {
    const std::string request_id = recovery.source.substr(kRequest.size());
    definition.id = "request-" + request_id;
    std::string account = TAVORO_TRY(stock_recovery_account(books, request_id));
    TAVORO_TRY(core::check_identifier(account));
    definition.account_id = std::move(account);
  }
  if (recovery.source.starts_with("asset:")) {
    // The asset is sold to the leaver as the final pay is recorded, its
    // proceeds owed by her among the staff debts this recovery clears.
    definition.account_id =
        TAVORO_TRY(payroll_role_account(books, context.settings.mappings, "staffLoans"));
  }
  return checked_item(std::move(definition), recovery.amount);
}

core::Result<std::vector<PayrollItem>> final_pay_items(
    BooksContext& books, const PayrollRunContext& context, const FinalPayExit& exit,
    const FinalPayDues& dues, const PayrollLineInput& current, std::string_view run_id,
    core::Amount salary_paid, core::Amount advance_left) {
  std::vector<PayrollItem> items;
  for (const PayrollItem& item : current.items) {
    if (!automatic_item(item)) items.push_back(item);
  }
  const FinalPayDuesLine* overtime = nullptr;
  for (const FinalPayDuesLine& line : dues.lines) {
    if (line.item == "overtime") overtime = &line;
  }
  core::Amount overtime_items = 0;
  core::Amount claim_items = 0;
  for (PayrollItem item : dues.source_items) {
    // A claim the dues counted when frozen and a recorded run has paid since
    // is paid there: the dues line counts it as paid, the final pay leaves it out.
    const std::optional<core::Amount> elsewhere = TAVORO_TRY(
        item_total_in_recorded_runs(books, exit.employee_id, item.definition.id, run_id));
    const bool paid_elsewhere = elsewhere.has_value() && *elsewhere != 0;
    if (item.definition.id.starts_with("overtime:")) {
      if (overtime != nullptr) {
        item.definition.taxable = overtime->taxable;
        item.definition.pensionable = overtime->nssf;
        item.definition.shif = overtime->shif;
        item.definition.ahl = overtime->ahl;
      }
      overtime_items = TAVORO_TRY(money_add(overtime_items, item.rate));
    } else if (item.definition.id.starts_with("claim-")) {
      claim_items = TAVORO_TRY(money_add(claim_items, item.rate));
    }
    if (!paid_elsewhere) items.push_back(std::move(item));
  }
  for (const FinalPayDuesLine& line : dues.lines) {
    core::Amount already = 0;
    if (line.item == "salary") already = salary_paid;
    if (line.item == "overtime") already = overtime_items;
    if (line.item == "reimbursements") already = claim_items;
    const core::Amount remaining = TAVORO_TRY(money_sub(line.amount, already));
    // Nothing due and nothing to take back: a payslip line of 0.00 says nothing.
    if (remaining == 0) continue;
    PayrollItem item = TAVORO_TRY(dues_line_item(exit.id, line, remaining));
    items.push_back(std::move(item));
  }
  for (const FinalPayRecovery& recovery : dues.recoveries) {
    // Leave and notice owed back are netted into their dues lines already.
    if (recovery.source == "leave_pay" || recovery.source == "notice_pay") continue;
    FinalPayRecovery taken = recovery;
    // Runs recorded or planned since the freeze took their share: a recovery
    // never passes what is still owed.
    if (taken.source == "advance") taken.amount = std::min(taken.amount, advance_left);
    // A request's stock a run recorded since the freeze deducted is recovered there.
    if (taken.source.starts_with(kRequest)) {
      const std::optional<std::string> recovered = TAVORO_TRY(
          find_live_payroll_run_for_item(books, "request-" + taken.source.substr(kRequest.size())));
      if (recovered) continue;
    }
    if (taken.amount <= 0) continue;
    PayrollItem item = TAVORO_TRY(recovery_item(books, context, exit.id, taken));
    items.push_back(std::move(item));
  }
  return items;
}

// The recurring earnings in force on the days before the final period of a
// regular run holding the final pay, each priced for those days as the run's
// line pays them: by the day, at the amount in force on each.
core::Result<std::vector<PayrollItem>> earnings_before_final_period(
    BooksContext& books, const PayrollRun& run, const LeaverFinalPeriod& final) {
  std::vector<PayrollItem> earlier;
  if (run.kind != PayrollRunKind::Regular || run.period_start >= final.account.first) {
    return earlier;
  }
  const std::string before = TAVORO_TRY(core::add_days(final.account.first, -1));
  TAVORO_TRY(share_recurring_earnings(books, final.view, run.period_start, run.period_end,
                                      std::max(run.period_start, final.view.spell_start),
                                      std::min(before, run.period_end), earlier));
  return earlier;
}

// The recurring earnings' days of the final period no standing line pays are
// paid here, in place of the whole earning a line of the month carries, with
// the days before the final period of a regular run holding the final pay,
// an earning in force on those days alone included. What standing lines paid
// past the last day is taken back as salary paid ahead is.
core::Status add_recurring_left(BooksContext& books, const PayrollRun& run,
                                std::string_view exit_id, const LeaverFinalPeriod& final,
                                std::vector<PayrollItem>& items) {
  const std::vector<RecurringLeft> left =
      TAVORO_TRY(final_period_recurring_left(books, final.view, final.account));
  std::vector<PayrollItem> earlier = TAVORO_TRY(earnings_before_final_period(books, run, final));
  const auto same_earning = [](std::string_view id) {
    return [id](const PayrollItem& item) {
      return item.definition.kind == PayItemKind::Earning && item.definition.id == id;
    };
  };
  for (const RecurringLeft& one : left) {
    std::erase_if(items, same_earning(one.item.definition.id));
    const core::Amount amount = TAVORO_TRY(money_sub(one.owed, one.paid));
    core::Amount before = 0;
    const auto found = std::ranges::find_if(earlier, same_earning(one.item.definition.id));
    if (found != earlier.end()) {
      before = found->rate;
      earlier.erase(found);
    }
    if (amount < 0) {
      PayItemDefinition definition = one.item.definition;
      definition.id = recurring_paid_ahead_id(exit_id, one.item.definition.id);
      PayrollItem back =
          TAVORO_TRY(paid_ahead_item(std::move(definition), one.item.definition.name, -amount));
      items.push_back(std::move(back));
    }
    const core::Amount paid = TAVORO_TRY(money_add(std::max<core::Amount>(amount, 0), before));
    if (paid <= 0) continue;
    PayrollItem item = one.item;
    item.rate = paid;
    item.units_milli = 1000;
    items.push_back(std::move(item));
  }
  for (PayrollItem& item : earlier) {
    std::erase_if(items, same_earning(item.definition.id));
    items.push_back(std::move(item));
  }
  return {};
}

core::Result<std::optional<std::string>> draft_run_holding(BooksContext& books,
                                                           std::string_view employee_id,
                                                           std::string_view period) {
  const SqlValue found = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT p.id FROM payroll_runs p JOIN payroll_lines l ON l.run_id=p.id WHERE "
      "l.employee_id=? AND p.period=? AND p.entry_id IS NULL AND p.reversal_entry_id IS NULL "
      "AND p.status='draft' AND l.removed_at IS NULL ORDER BY CASE p.kind WHEN 'regular' THEN 0 "
      "ELSE 1 END,p.created_at,p.id LIMIT 1",
      {std::string(employee_id), std::string(period)}));
  if (const auto* id = std::get_if<std::string>(&found)) return *id;
  return std::nullopt;
}

core::Result<PayrollRun> final_pay_run(BooksContext& books, const FinalPayExit& exit,
                                       const std::string& period) {
  const std::optional<std::string> found =
      TAVORO_TRY(draft_run_holding(books, exit.employee_id, period));
  if (found) return load_payroll_run(books, *found);
  return check_pay_period(
      books, CreatePayrollRun{.period = period,
                              .frequency = PayFrequency::Monthly,
                              .pay_date = exit.last_day,
                              .kind = PayrollRunKind::OneOff,
                              .employee_ids = std::vector<std::string>{exit.employee_id},
                              .period_start = period + "-01",
                              .period_end = std::nullopt});
}

core::Json prepared_record(std::string_view run_id, const PayrollLine& line,
                           const std::vector<std::string>& period_line_ids,
                           const std::vector<RecoveredApart>& recovered_apart,
                           const std::optional<core::Json>& dues_change, std::string_view note) {
  core::Json prior = core::Json::array();
  for (const std::string& id : line.prior_line_ids) prior.push_back(id);
  core::Json out = core::Json::object();
  out["runId"] = run_id;
  out["input"] = line_input_audit_detail(line.input);
  out["priorLineIds"] = std::move(prior);
  out["periodLineIds"] = line_ids_json(period_line_ids);
  if (dues_change) out["duesChange"] = *dues_change;
  if (!recovered_apart.empty()) out["recoveredApart"] = recovered_apart_json(recovered_apart);
  out["note"] = note;
  return out;
}

struct PreparedLine {
  PayrollLine line{};
  const PayrollRun* run = nullptr;
  const FinalPayExit* exit = nullptr;
  std::vector<std::string> period_line_ids{};
  std::vector<RecoveredApart> recovered_apart{};
  std::string note{};
};

// A regular run whose period reaches back before the final period keeps
// paying those days on the leaver's line, as its other lines pay theirs.
core::Result<PayrollLineInput> host_days_before(BooksContext& books, const PayrollRun& run,
                                                const LeaverFinalPeriod& final) {
  PayrollLineInput input{.basic_pay = 0, .basic_units_milli = std::nullopt};
  if (run.kind != PayrollRunKind::Regular || run.period_start >= final.account.first) {
    return input;
  }
  const std::string before = TAVORO_TRY(core::add_days(final.account.first, -1));
  const std::vector<HrPayEvent> events =
      TAVORO_TRY(hr_pay_sources().pay_history(books, final.view.id));
  input.basic_pay =
      TAVORO_TRY(run_days_worth(books, final.view, events, run.period_start, run.period_end,
                                std::max(run.period_start, final.view.spell_start), before));
  return input;
}

core::Result<SettleExitResult> store_final_pay_line(BooksContext& books,
                                                    const PreparedLine& prepared,
                                                    const std::string& claim_key) {
  const PayrollRun& run = *prepared.run;
  const FinalPayExit& exit = *prepared.exit;
  const PayrollExitLinks* links = TAVORO_TRY(installed_exit_links());
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    core::Json detail = core::Json::object();
    detail["exitId"] = exit.id;
    detail["runId"] = run.id;
    TAVORO_TRY(claim_documents(ctx, {claim_key}, "exit.prepare_payroll", detail));
    TAVORO_TRY(clear_payroll_prepared(ctx, run));
    TAVORO_TRY(save_request_pay_item_definitions(ctx, prepared.line.input.items));
    const std::string text = TAVORO_TRY(compact_json_text(serialize_payroll_line(prepared.line)));
    TAVORO_TRY(sql_execute(ctx.connection, "UPDATE payroll_lines SET data_json=? WHERE id=?",
                           {text, prepared.line.id}));
    TAVORO_TRY(set_record_dims(ctx, "payroll_lines", prepared.line.id, exit.dims));
    TAVORO_TRY(update_payroll_totals(ctx, run.id));
    TAVORO_TRY(links->link_run(
        ctx, exit.id, run.id,
        prepared_record(run.id, prepared.line, prepared.period_line_ids, prepared.recovered_apart,
                        exit.dues_change_record, prepared.note),
        true));
    core::Json audit = core::Json::object();
    audit["exitId"] = exit.id;
    audit["runId"] = run.id;
    audit["note"] = prepared.note;
    return write_audit_log(ctx, kAuditHrExitPayrollPrepared, audit);
  }));
  core::Json view = TAVORO_TRY(links->view(books, exit.id));
  return SettleExitResult{.exit = std::move(view),
                          .payroll_run_id = run.id,
                          .supplementary = run.kind == PayrollRunKind::OneOff,
                          .files = std::nullopt};
}

// Whether another live run of the payroll month holds a line of the employee
// with an item whose id and kind are like the patterns.
core::Result<bool> final_pay_item_elsewhere(BooksContext& books, std::string_view employee_id,
                                            std::string_view period, std::string_view run_id,
                                            std::string_view item_like,
                                            std::string_view kind_like) {
  // The month's runs come first (CROSS JOIN keeps that order): joined the
  // other way, SQLite tests the items of every line the employee ever had
  // before it looks at the line's run, and parses each whole to do so.
  const SqlValue found = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT 1 FROM payroll_runs r CROSS JOIN payroll_lines l ON l.run_id=r.id AND "
      "l.employee_id=? WHERE r.period=? AND r.id<>? AND l.removed_at IS NULL AND "
      "r.status<>'discarded' AND r.reversal_entry_id IS NULL AND EXISTS(SELECT 1 FROM "
      "json_each(l.data_json,'$.input.items') WHERE json_extract(value,'$.definition.id') LIKE "
      "? AND json_extract(value,'$.definition.kind') LIKE ?) LIMIT 1",
      {std::string(employee_id), std::string(period), std::string(run_id), std::string(item_like),
       std::string(kind_like)}));
  return !std::holds_alternative<std::monostate>(found);
}

}  // namespace

core::Result<bool> final_pay_held_elsewhere(BooksContext& books, std::string_view employee_id,
                                            std::string_view period, std::string_view run_id) {
  return final_pay_item_elsewhere(books, employee_id, period, run_id, "exit:%", "%");
}

core::Result<bool> final_pay_recovers_paid_ahead(BooksContext& books, std::string_view employee_id,
                                                 std::string_view period, std::string_view run_id) {
  return final_pay_item_elsewhere(books, employee_id, period, run_id, "exit:%:salary", "deduction");
}

core::Json serialize_settle_exit_result(const SettleExitResult& result) {
  core::Json out = core::Json::object();
  out["exit"] = result.exit;
  out["payrollRunId"] = result.payroll_run_id;
  out["supplementary"] = result.supplementary;
  out["files"] =
      result.files ? serialize_exit_settlement_files(*result.files) : core::Json(nullptr);
  return out;
}

core::Result<SettleExitResult> prepare_final_pay(BooksContext& books, std::string_view exit_id,
                                                 std::string_view note) {
  const PayrollExitLinks* links = TAVORO_TRY(installed_exit_links());
  TAVORO_TRY(links->reopen_after_reversal(books, exit_id));
  TAVORO_TRY(links->reopen_after_discard(books, exit_id));
  const FinalPayExit exit = TAVORO_TRY(links->load(books, exit_id));
  if (exit.payroll_run_id) {
    const PayrollRun run = TAVORO_TRY(load_payroll_run(books, *exit.payroll_run_id));
    core::Json view = TAVORO_TRY(links->view(books, exit.id));
    SettleExitResult out{.exit = std::move(view),
                         .payroll_run_id = run.id,
                         .supplementary = run.kind == PayrollRunKind::OneOff,
                         .files = std::nullopt};
    if (exit.status == PayrollExitStatus::Settled) {
      out.files = TAVORO_TRY(exit_final_pay_files(books, exit.id));
    }
    return out;
  }
  if (exit.status != PayrollExitStatus::Approved) {
    return std::unexpected(core::invalid_input("Approve the exit before preparing final pay"));
  }
  if (!exit.dues) {
    return std::unexpected(
        core::invalid_input("Submit the exit with final dues switched on first"));
  }
  const FinalPayDues& dues = *exit.dues;
  if (dues.warnings > 0 && core::trim_ascii_blanks(note).empty()) {
    return std::unexpected(core::note_required("Review the warnings and add a note to continue."));
  }
  const std::string period = exit.last_day.substr(0, 7);
  const PayrollRun run = TAVORO_TRY(final_pay_run(books, exit, period));
  const PayrollRunContext context = TAVORO_TRY(effective_payroll_settings(books, run.id));
  const PayrollLine* line = nullptr;
  for (const PayrollLine& candidate : run.lines) {
    if (candidate.employee.id == exit.employee_id) {
      line = &candidate;
      break;
    }
  }
  if (line == nullptr) return std::unexpected(core::storage_error());

  Employee employee = TAVORO_TRY(load_pay_employee(books, line->employee, exit.last_day));
  employee.data.dims = exit.dims;
  if (dues.estate_payee) employee.data.payment_method = CashPayment{};
  EarlierMonthLines earlier = TAVORO_TRY(earlier_month_lines(books, context, employee.id));
  const LeaverFinalPeriod final =
      TAVORO_TRY(leaver_final_period(books, employee.id, exit.last_day));
  const core::Amount advance_left =
      TAVORO_TRY(advance_left_to_recover(books, employee.id, run.id, final.account.first));

  std::vector<PayrollItem> items = TAVORO_TRY(final_pay_items(
      books, context, exit, dues, line->input, run.id, final.account.paid, advance_left));
  // Leave paid out before the exit that no regular run holds is paid here.
  TAVORO_TRY(add_encashment_items(books, context, final.view, items));
  // So are the arrears of earlier months no standing run pays, read as the
  // history stands now: no regular line of hers follows the final pay.
  TAVORO_TRY(
      add_pay_arrears_items(books, final.view, final.account.first, exit.last_day, run.id, items));
  // And the leave and attendance of her earlier posted months as they stand
  // now, which a later regular line would square.
  const std::vector<PayrollItem> squared =
      TAVORO_TRY(hr_adjustment_items(books, context, final.view));
  items.insert(items.end(), squared.begin(), squared.end());
  TAVORO_TRY(add_recurring_left(books, run, exit.id, final, items));
  PayrollLineInput input = TAVORO_TRY(host_days_before(books, run, final));
  input.items = std::move(items);
  input.overrides = line->input.overrides;
  input.hr_note = std::string(note);
  const ComputeLine compute = [&](const PayrollLineInput& tried) {
    return compute_payroll_line(line->id, run.id, employee, tried,
                                payroll_line_context(context, earlier));
  };
  CappedFinalPay capped = TAVORO_TRY(take_no_more_than_paid(input, compute));
  PreparedLine prepared{.line = std::move(capped.line),
                        .run = &run,
                        .exit = &exit,
                        .period_line_ids = final.account.paid_line_ids,
                        .recovered_apart = std::move(capped.apart),
                        .note = std::string(note)};
  prepared.line.hr_snapshot = line->hr_snapshot;
  if (exit.dues_change) prepared.line.warnings.push_back(*exit.dues_change);
  for (const RecoveredApart& apart : prepared.recovered_apart) {
    prepared.line.warnings.push_back(recovered_apart_sentence(apart, employee.data.name));
  }
  const std::string claim_key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Exit, exit.id));
  return store_final_pay_line(books, prepared, claim_key);
}

}  // namespace tavoro::db
