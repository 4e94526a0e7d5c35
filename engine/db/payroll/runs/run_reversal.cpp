// Reversing a recorded run: its entry undone on the correction date and a new
// draft opened as a copy of it, paid on that date, with the same lines. Payments
// against the reversed run stand and count towards the copy.
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/approvals/document_dims.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/lock_in_force.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/payroll/payroll_text.hpp"
#include "db/payroll/runs/payroll_recording.hpp"
#include "db/payroll/supplementary/final_pay_run.hpp"

namespace tavoro::db {

namespace {

const AuditAction kAuditPayrollReversed{"payroll.reversed", FieldClass::Pay};

}  // namespace

core::Result<PayrollRun> reverse_payroll_run(BooksContext& books, std::string_view run_id,
                                             std::string_view correction_date) {
  std::optional<PayrollRun> copy;
  // Every check runs inside the write, so a reversal or a lock date made
  // meanwhile is seen.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    const PayrollRun run = TAVORO_TRY(load_payroll_run(ctx, run_id));
    if (run.reversal_entry_id) {
      return std::unexpected(core::invalid_input("This run was already reversed"));
    }
    if (run.status == PayrollRunStatus::Draft) {
      return std::unexpected(core::invalid_input("Record the run before reversing it"));
    }
    TAVORO_TRY(check_lock_date(ctx, correction_date));
    // The copy is paid on the correction date, so it must be a date its run may
    // be paid on; and a correction cannot come before what it corrects.
    TAVORO_TRY(check_pay_date_reach({run.period_start, run.period_end}, correction_date));
    if (!core::text_le(run.posting_date, correction_date)) {
      return std::unexpected(
          core::invalid_input("Choose a correction date on or after the run's posting date"));
    }
    TAVORO_TRY(check_reversal_keeps_month_tax(ctx, run));
    std::optional<std::string> reversal_id;
    if (run.entry_id) {
      const JournalEntry entry = TAVORO_TRY(get_entry(ctx, *run.entry_id));
      EntryDraft reversal =
          TAVORO_TRY(core::reversal_entry(entry, std::string(correction_date), std::nullopt));
      const JournalEntry posted = TAVORO_TRY(post_entry_with_approval(ctx, std::move(reversal)));
      reversal_id = posted.meta.id;
      TAVORO_TRY(sql_execute(ctx.connection,
                             "UPDATE payroll_runs SET reversal_entry_id=? WHERE id=?",
                             {posted.meta.id, run.id}));
    } else {
      // A run that posted nothing has nothing to undo in the journal: it
      // stops standing as a discarded draft does, and its copy takes over.
      TAVORO_TRY(sql_execute(ctx.connection,
                             "UPDATE payroll_runs SET status='discarded' WHERE id=?", {run.id}));
    }
    // The days go back to be paid: a device that pays them apart meets this.
    TAVORO_TRY(current_write_claim(ctx));
    for (const PayrollLine& line : run.lines) {
      TAVORO_TRY(claim_pay_days(ctx, line.employee.id, run.period_start, run.period_end));
    }
    const std::string copy_id = TAVORO_TRY(new_id(ctx));
    PayrollSettings settings = TAVORO_TRY(load_payroll_run_settings(ctx, run.id));
    settings.post_on = PostOn::PayDate;
    const std::string settings_text =
        TAVORO_TRY(compact_json_text(payroll_settings_to_json(settings)));
    const std::string now = TAVORO_TRY(clock_now_text(ctx));
    TAVORO_TRY(sql_execute(
        ctx.connection,
        "INSERT INTO payroll_runs(id,period,frequency,pay_date,kind,status,totals_json,"
        "settings_json,business_name,business_pin,copied_from,created_at,period_start,period_end) "
        "SELECT ?,period,frequency,?,kind,'draft',totals_json,?,business_name,business_pin,id,?,"
        "period_start,period_end FROM payroll_runs WHERE id=?",
        {copy_id, std::string(correction_date), settings_text, now, run.id}));
    for (const PayrollLine& source : run.lines) {
      PayrollLine line = source;
      line.id = TAVORO_TRY(new_id(ctx));
      line.run_id = copy_id;
      const std::string text = TAVORO_TRY(compact_json_text(serialize_payroll_line(line)));
      TAVORO_TRY(
          sql_execute(ctx.connection,
                      "INSERT INTO payroll_lines(id,run_id,employee_id,data_json) VALUES(?,?,?,?)",
                      {line.id, copy_id, line.employee.id, text}));
      TAVORO_TRY(set_record_dims(ctx, "payroll_lines", line.id, line.employee.data.dims));
    }
    TAVORO_TRY(write_audit_log(ctx, kAuditPayrollReversed,
                               core::Json{{"runId", run.id},
                                          {"copyId", copy_id},
                                          {"reversalEntryId", optional_text_json(reversal_id)}}));
    // The exits the run settled are open again, and carried by the copy.
    TAVORO_TRY(reopen_run_exits_after_reversal(ctx, run.id, copy_id));
    copy = TAVORO_TRY(load_payroll_run(ctx, copy_id));
    return {};
  }));
  return std::move(*copy);
}

namespace {

using Args = std::span<const core::Json>;

core::Result<core::Json> approve_body(BooksContext& books, std::string_view, Args args) {
  const std::string run_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const ApprovePayrollOptions options =
      TAVORO_TRY(approve_payroll_options_from_json(argument_at(args, 1)));
  PayrollRun run = TAVORO_TRY(approve_payroll_run_method(books, run_id, options));
  return payroll_run_reply(books, std::move(run));
}

core::Result<core::Json> reverse_body(BooksContext& books, std::string_view, Args args) {
  const std::string run_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::string date =
      TAVORO_TRY(core::read_checked_value<core::as_date>(argument_at(args, 1)));
  PayrollRun copy = TAVORO_TRY(reverse_payroll_run(books, run_id, date));
  return payroll_run_reply(books, std::move(copy));
}

}  // namespace

BindingTable payroll_record_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"approvePayrollRun", approve_body},
      {"reversePayrollRun", reverse_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
