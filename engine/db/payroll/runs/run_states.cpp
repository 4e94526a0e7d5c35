// Submitting a draft (the preparer's sign-off and, where a policy applies, its
// approval submission), discarding it, taking up changed HR figures, and the
// payroll_run kind's approval hook.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/approvals/approvals.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/payroll/hr_feed/generated_input.hpp"
#include "db/payroll/hr_feed/hr_pay_feed.hpp"
#include "db/payroll/items/request_pay_items.hpp"
#include "db/payroll/payroll_text.hpp"
#include "db/payroll/runs/override_note.hpp"
#include "db/payroll/runs/payroll_recording.hpp"
#include "db/payroll/runs/payroll_runs.hpp"
#include "db/payroll/supplementary/final_pay_cap.hpp"
#include "db/payroll/supplementary/final_pay_run.hpp"
#include "db/payroll_links/run_recorded.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditPayrollSubmitted{"payroll.submitted", FieldClass::Pay};
const AuditAction kAuditPayrollDiscarded{"payroll.discarded", FieldClass::Pay};
const AuditAction kAuditPayrollHrRefreshed{"payroll.hr_refreshed", FieldClass::Pay};

// These limits count bytes, not characters, so a letter outside ASCII uses up more than one.
constexpr std::size_t kMaxPreparerBytes = 128;
constexpr std::size_t kMaxShortfallNoteBytes = 2048;
constexpr std::size_t kMaxDiscardReasonBytes = 2048;

// Shared by the whole process and null until a recorder is installed; an approval decided before
// then succeeds without recording anything.
PayrollRunRecorder g_recorder = nullptr;
// Kept per thread, so a run held by one thread is never used to describe a run on another.
thread_local const HeldPayrollRun* t_held_run = nullptr;

// What the record fed a line besides the HR items (its recurring items, the
// recoveries): those the user left as fed, which the refresh replaces with
// the record's current ones, and those the user took off by hand, which stay
// off. What the user changed or added by hand stays.
struct RecordItems {
  std::set<std::string> as_fed;
  std::set<std::string> taken_off;
};

// Compares the line with its snapshot, item by item. If the record fed A 500, B 200 and C 300 and
// the line now has A 500 and B 250, A is as fed, C was taken off, and B is in neither set because
// it was changed. Without a snapshot both sets stay empty, so nothing is treated as fed.
RecordItems record_items_of(const PayrollLine& line) {
  RecordItems fed;
  if (!line.hr_snapshot) return fed;
  const PayrollLineInput& before = line.hr_snapshot->generated;
  // Items are compared as JSON, so a change to any serialized field counts as a change by hand.
  // The lookups rely on the JSON array having the same order as the items vector.
  const core::Json before_items = line_input_to_json(before)["items"];
  const core::Json own_items = line_input_to_json(line.input)["items"];
  for (std::size_t i = 0; i < before.items.size(); ++i) {
    const std::string& id = before.items[i].definition.id;
    if (is_hr_generated_item(id)) continue;
    const auto own =
        std::find_if(line.input.items.begin(), line.input.items.end(),
                     [&](const PayrollItem& item) { return item.definition.id == id; });
    if (own == line.input.items.end()) {
      fed.taken_off.insert(id);
    } else if (own_items[static_cast<std::size_t>(own - line.input.items.begin())] ==
               before_items[i]) {
      fed.as_fed.insert(id);
    }
  }
  return fed;
}

// The refreshed input of one line: the current HR figures, with what the user
// changed by hand kept on a line whose HR note explains it.
PayrollLineInput refreshed_input(const PayrollLine& line, const PayrollLineInput& generated) {
  PayrollLineInput input = line.input;
  std::set<std::string> kept;
  // A note of blanks alone counts as no note, and then hand changes to the HR figures are
  // overwritten.
  const bool noted = input.hr_note && !trimmed_text(*input.hr_note).empty();
  if (!noted || !line.hr_snapshot) {
    input.basic_pay = generated.basic_pay;
    input.basic_units_milli = generated.basic_units_milli;
  } else {
    const PayrollLineInput& before = line.hr_snapshot->generated;
    // Each figure is judged by itself. If 50000 was fed and the line still says 50000, a record
    // now at 55000 gives 55000; a line edited to 52000 keeps 52000.
    if (input.basic_pay == before.basic_pay) input.basic_pay = generated.basic_pay;
    if (input.basic_units_milli == before.basic_units_milli) {
      input.basic_units_milli = generated.basic_units_milli;
    }
    const core::Json before_items = line_input_to_json(before)["items"];
    const core::Json own_items = line_input_to_json(line.input)["items"];
    for (std::size_t i = 0; i < before.items.size(); ++i) {
      const std::string& id = before.items[i].definition.id;
      if (!is_hr_generated_item(id)) continue;
      const auto own =
          std::find_if(line.input.items.begin(), line.input.items.end(),
                       [&](const PayrollItem& item) { return item.definition.id == id; });
      // An HR item the user removed is kept in this sense too: its id stays in the set so that the
      // generated copy is not added back below.
      if (own == line.input.items.end() ||
          own_items[static_cast<std::size_t>(own - line.input.items.begin())] != before_items[i]) {
        kept.insert(id);
      }
    }
  }
  const RecordItems fed = record_items_of(line);
  // True where the line's own copy must go. A recurring item that was fed and left alone is
  // dropped here and returns only if the record still generates it, which is how an ended item
  // leaves the line.
  const auto refreshed = [&](const std::string& id) {
    return is_hr_generated_item(id) ? !kept.contains(id) : fed.as_fed.contains(id);
  };
  std::vector<PayrollItem> items;
  std::set<std::string> present;
  for (const PayrollItem& item : input.items) {
    const std::string& id = item.definition.id;
    if (refreshed(id)) continue;
    items.push_back(item);
    present.insert(id);
  }
  for (const PayrollItem& item : generated.items) {
    const std::string& id = item.definition.id;
    // For items not generated by HR, the present test stops a hand-changed item from appearing
    // twice, and taken_off keeps a removed one away. An item new to the record passes both and is
    // added. With no snapshot none are added, as there is nothing to tell a removed item from a
    // new one.
    const bool wanted = is_hr_generated_item(id) ? !kept.contains(id)
                                                 : line.hr_snapshot && !present.contains(id) &&
                                                       !fed.taken_off.contains(id);
    if (wanted) {
      items.push_back(item);
    }
  }
  input.items = std::move(items);
  return input;
}

// Gives the approval code a run's requester, fingerprint, amount and open state. The fingerprint
// hashes the same dates and lines as the prepared hash stored on submission, so a change in what
// is hashed must be made in both places.
core::Result<ApprovalDocument> describe_payroll_run(BooksContext& books, std::string_view id) {
  const HeldPayrollRun* held = held_payroll_run();
  // The connection is compared as well as the id, so a run held for one set of books is not used
  // to answer for another. On a match the run, lines and gross come from the held object instead
  // of being loaded, though the requester is still read from the table.
  if (held && held->connection == &books.connection && held->run.id == id) {
    ApprovalDocument document;
    const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
        books.connection, "SELECT requester_id FROM payroll_runs WHERE id=?", {held->run.id}));
    if (row) {
      const std::string_view requester = TAVORO_TRY(row_str(*row, "requester_id"));
      document.requester_id = std::string(requester);
    }
    document.fingerprint = TAVORO_TRY(payroll_prepared_hash(
        held->run.pay_date, held->run.period_start, held->run.period_end, held->lines));
    document.amount = held->gross;
    document.open = held->run.status == PayrollRunStatus::Draft;
    return document;
  }
  const PayrollRun run = TAVORO_TRY(load_payroll_run(books, id));
  ApprovalDocument document;
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT requester_id FROM payroll_runs WHERE id=?", {run.id}));
  if (row) {
    const std::string_view requester = TAVORO_TRY(row_str(*row, "requester_id"));
    document.requester_id = std::string(requester);
  }
  document.fingerprint =
      TAVORO_TRY(payroll_prepared_hash(run.pay_date, run.period_start, run.period_end, run.lines));
  document.amount = run.totals.gross;
  document.open = run.status == PayrollRunStatus::Draft;
  return document;
}

// Both uses of ?1 take the single bound id. The subquery looks at the same row under the alias r
// and leaves a recorded run unchanged.
constexpr std::string_view kClearPreparedSql =
    "UPDATE payroll_runs SET prepared_by=NULL,prepared_at=NULL,prepared_hash=NULL,"
    "shortfall_note=NULL WHERE id=?1 AND NOT EXISTS(SELECT 1 FROM payroll_runs r WHERE r.id=?1 "
    "AND " TAVORO_RUN_RECORDED ")";

// Approval hands over to the recorder, and a failure there becomes the result of the decision.
// Statuses other than approved, rejected and withdrawn change nothing.
core::Status on_payroll_run_decision(BooksContext& books, std::string_view id,
                                     ApprovalStatus status) {
  if (status == ApprovalStatus::Approved) {
    return g_recorder ? g_recorder(books, id) : core::Status{};
  }
  if (status == ApprovalStatus::Rejected || status == ApprovalStatus::Withdrawn) {
    // A recorded run, entry or not, keeps what it was recorded with.
    TAVORO_TRY(sql_execute(books.connection, kClearPreparedSql, {std::string(id)}));
  }
  return {};
}

}  // namespace

// Registers its own address in the thread's single slot, so describe_payroll_run can find it for
// as long as this object lives.
HeldPayrollRun::HeldPayrollRun(BooksContext& books, const PayrollRun& held,
                               std::span<const PayrollLine> held_lines, core::Amount held_gross)
    : connection(&books.connection), run(held), lines(held_lines), gross(held_gross) {
  t_held_run = this;
}

// Without this the slot would point at a destroyed object, and the next description on this thread
// would read it.
HeldPayrollRun::~HeldPayrollRun() {
  t_held_run = nullptr;
}

const HeldPayrollRun* held_payroll_run() {
  return t_held_run;
}

void install_payroll_run_recorder(PayrollRunRecorder recorder) {
  g_recorder = recorder;
}

// The kind "payroll_run" must match the text submit_payroll_run uses to find a policy and to
// submit, or the hook would not belong to those submissions.
void register_payroll_run_approval_hook() {
  register_approval_hook(
      "payroll_run", ApprovalHook{describe_payroll_run, on_payroll_run_decision, FieldClass::Pay});
}

// Signs off an unposted run and, if a policy covers its gross, submits it for approval in the same
// transaction. Without a policy the sign-off alone is stored.
core::Result<PayrollRun> submit_payroll_run(BooksContext& books, std::string_view run_id,
                                            std::string_view preparer,
                                            const SubmitPayrollOptions& options) {
  // A signed-in actor's name wins over the preparer passed in, so a caller cannot sign as someone
  // else during a session.
  const std::string name = books.session_actor ? books.session_actor->name : trimmed_text(preparer);
  TAVORO_TRY(core::check_text_length(name.size(), kMaxPreparerBytes));
  if (trimmed_text(name).empty())
    return std::unexpected(core::invalid_input("Enter who prepared the run"));
  std::optional<PayrollRun> submitted;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    const PayrollRun run = TAVORO_TRY(require_unposted_payroll_run(ctx, run_id));
    TAVORO_TRY(require_override_note(run.hr_warnings, options.note));
    const std::optional<ApprovalPolicyRef> policy =
        TAVORO_TRY(find_approval_policy(ctx, "payroll_run", run.totals.gross, std::nullopt));
    std::optional<std::string> shortfall_note;
    // Confirming requires a note with some text in it, even when the run lists no shortfall. The
    // trimmed text is what gets measured and stored.
    if (options.confirm_loan_shortfall) {
      shortfall_note = trimmed_text(options.note.value_or(""));
      TAVORO_TRY(core::check_text_length(shortfall_note->size(), kMaxShortfallNoteBytes));
      if (shortfall_note->empty()) {
        return std::unexpected(core::invalid_input("Add a note for the loan shortfall"));
      }
    }
    // Unconfirmed shortfalls stop a submission only where a policy applies; without one the run is
    // signed off with no shortfall note.
    if (policy && !run.loan_shortfalls.empty() && !shortfall_note) {
      return std::unexpected(core::payroll_confirmation_required());
    }
    const std::string now = TAVORO_TRY(clock_now_text(ctx));
    const std::string hash = TAVORO_TRY(
        payroll_prepared_hash(run.pay_date, run.period_start, run.period_end, run.lines));
    // All four columns are set together, so nothing from an earlier sign-off, such as an old
    // shortfall note, remains beside the new hash.
    TAVORO_TRY(sql_execute(ctx.connection,
                           "UPDATE payroll_runs SET prepared_by=?,prepared_at=?,prepared_hash=?,"
                           "shortfall_note=? WHERE id=?",
                           {name, now, hash, sql_optional_text(shortfall_note), run.id}));
    if (policy) {
      TAVORO_TRY(submit_for_approval(ctx, "payroll_run", run.id, run.totals.gross, std::nullopt));
    }
    TAVORO_TRY(write_audit_log(ctx, kAuditPayrollSubmitted,
                               core::Json{{"runId", run.id}, {"preparedBy", name}}));
    // Loaded again after the writes, so the caller gets the sign-off and any approval state as
    // stored, not the run read at the start.
    submitted = TAVORO_TRY(load_payroll_run(ctx, run.id));
    return {};
  }));
  return std::move(*submitted);
}

core::Status discard_payroll_run(BooksContext& books, std::string_view run_id,
                                 const std::optional<std::string>& reason) {
  if (reason) TAVORO_TRY(core::check_text_length(reason->size(), kMaxDiscardReasonBytes));
  return write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    const PayrollRun run = TAVORO_TRY(load_payroll_run(ctx, run_id));
    if (run.status != PayrollRunStatus::Draft) {
      return std::unexpected(
          core::invalid_input("Reverse a recorded run instead of discarding it"));
    }
    TAVORO_TRY(clear_payroll_prepared(ctx, run));
    // The entry_id condition repeats the draft test in the statement itself, so a run with a
    // journal entry cannot be marked discarded here.
    TAVORO_TRY(sql_execute(
        ctx.connection,
        "UPDATE payroll_runs SET status='discarded' WHERE id=? AND entry_id IS NULL", {run.id}));
    TAVORO_TRY(reopen_run_exits_after_discard(ctx, run.id));
    // The details come from the run as loaded before the update. The reason is kept in this audit
    // record and not on the run, and is null when none was given.
    core::Json detail = core::Json::object();
    detail["runId"] = run.id;
    detail["period"] = run.period;
    detail["label"] = run.label;
    detail["employees"] = run.lines.size();
    detail["gross"] = run.totals.gross;
    detail["reason"] = reason ? core::Json(*reason) : core::Json(nullptr);
    return write_audit_log(ctx, kAuditPayrollDiscarded, detail);
  });
}

// Recomputes the lines from the current record, then clears the sign-off and updates the totals.
// The totals must come after the loop, since they depend on all the lines.
core::Result<PayrollRun> refresh_payroll_hr(BooksContext& books, std::string_view run_id) {
  std::optional<PayrollRun> refreshed;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    const PayrollRun run = TAVORO_TRY(require_unposted_payroll_run(ctx, run_id));
    const PayrollRunContext context = TAVORO_TRY(effective_payroll_settings(ctx, run.id));
    for (const PayrollLine& line : run.lines) {
      const Employee employee = TAVORO_TRY(load_pay_employee(ctx, line.employee, run.period_end));
      const PayrollLineInput generated = TAVORO_TRY(hr_pay_feed(ctx, context, employee));
      TAVORO_TRY(save_request_pay_item_definitions(ctx, generated.items));
      // Merges by hand-made change first; the result is still only a proposal, because the step
      // below may take less than it asks for.
      PayrollLineInput input = refreshed_input(line, generated);
      const EarlierMonthLines earlier = TAVORO_TRY(earlier_month_lines(ctx, context, employee.id));
      // The refresh plans the record's recoveries afresh (a reversed run's
      // copy finds its advance owed again), and takes no more than the line
      // pays, as a fresh line does.
      const ComputeLine compute = [&](const PayrollLineInput& tried) {
        return compute_payroll_line(line.id, run.id, employee, tried,
                                    payroll_line_context(context, earlier));
      };
      // The compute callback reuses the old line's id, which is why the update further down finds
      // the existing row and no new line is created.
      PayrollLine next = TAVORO_TRY(take_what_the_line_pays(input, compute));
      // The snapshot holds what the record generated, not the merged input. Storing the merged
      // input would make hand changes look as if they had been fed, and the next refresh would
      // replace them.
      next.hr_snapshot = TAVORO_TRY(serialize_hr_pay_feed(ctx, context, employee.id, generated));
      const std::string text = TAVORO_TRY(compact_json_text(serialize_payroll_line(next)));
      TAVORO_TRY(sql_execute(ctx.connection, "UPDATE payroll_lines SET data_json=? WHERE id=?",
                             {text, next.id}));
    }
    // The prepared hash covers the lines, so a sign-off given before the refresh no longer
    // describes them and the run has to be submitted again.
    TAVORO_TRY(clear_payroll_prepared(ctx, run));
    TAVORO_TRY(update_payroll_totals(ctx, run.id));
    TAVORO_TRY(write_audit_log(ctx, kAuditPayrollHrRefreshed, core::Json{{"runId", run.id}}));
    refreshed = TAVORO_TRY(load_payroll_run(ctx, run.id));
    return {};
  }));
  return std::move(*refreshed);
}

}  // namespace tavoro::db
