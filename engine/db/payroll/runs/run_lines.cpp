// The lines of a draft run: one employee's line calculated and stored, the
// edits with their overrides, adding and removing employees, and the steps
// every change of lines ends with (the preparation withdrawn, the totals
// stored again).
#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/approvals/approval_services.hpp"
#include "db/approvals/document_dims.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/chart/account.hpp"
#include "db/payroll/employees/people_reads.hpp"
#include "db/payroll/hr_feed/generated_input.hpp"
#include "db/payroll/hr_feed/hr_pay_feed.hpp"
#include "db/payroll/hr_feed/spell_share.hpp"
#include "db/payroll/items/request_pay_items.hpp"
#include "db/payroll/payroll_text.hpp"
#include "db/payroll/runs/payroll_runs.hpp"
#include "db/payroll/supplementary/final_pay_cap.hpp"
#include "db/payroll/supplementary/final_pay_run.hpp"
#include "db/payroll_links/run_recorded.hpp"

namespace tavoro::db {
namespace {

// Calculates payroll lines, keeps each as JSON text in its row, and applies the edits, additions
// and removals made to a run. Edits and previews share recalculate_on, which starts from the
// stored line, while additions start from the HR feed. Each function that edits, adds or removes
// lines for a caller works inside in_write, loads the run through require_unposted_payroll_run and
// ends with finish_line_change. When tax is reckoned month to date, earlier_month_lines gathers
// the employee's lines from the month's other standing runs and payroll_line_context hands them to
// the calculation.
const AuditAction kAuditPayrollLineUpdated{"payroll.line.updated", FieldClass::Pay};
const AuditAction kAuditPayrollLineAdded{"payroll.line.added", FieldClass::Pay};
const AuditAction kAuditPayrollLineRemoved{"payroll.line.removed", FieldClass::Pay};

// Replaces only the JSON text of a row that already exists. The line's dims are kept apart from
// it, so a caller that stores a recalculated line also calls set_line_dims.
core::Status store_line(BooksContext& books, const PayrollLine& line) {
  const std::string text = TAVORO_TRY(compact_json_text(serialize_payroll_line(line)));
  TAVORO_TRY(sql_execute(books.connection, "UPDATE payroll_lines SET data_json=? WHERE id=?",
                         {text, line.id}));
  return {};
}

// The dims come from the employee copy held in the line, so they match the employee the line was
// calculated for.
core::Status set_line_dims(BooksContext& books, const PayrollLine& line) {
  return set_record_dims(books, "payroll_lines", line.id, line.employee.data.dims);
}

// What HR feeds of an input: basic pay, units and the HR-generated items.
core::Json hr_fed_part(const PayrollLineInput& input) {
  core::Json out = core::Json::object();
  out["basic"] = input.basic_pay;
  // Missing units are written as null rather than 0, so clearing the units counts as a change from
  // a generated 0.
  out["units"] =
      input.basic_units_milli ? core::Json(*input.basic_units_milli) : core::Json(nullptr);
  core::Json items = core::Json::array();
  // The items are written to JSON in the input's order, so index i names the same item in both
  // lists. Items that HR did not generate are dropped, and adding one therefore needs no override
  // note.
  const core::Json all = line_input_to_json(input)["items"];
  for (std::size_t i = 0; i < input.items.size(); ++i) {
    if (is_hr_generated_item(input.items[i].definition.id)) items.push_back(all[i]);
  }
  out["items"] = std::move(items);
  return out;
}

// A missing row is reported as the caller's mistake, while stored text that does not parse is
// reported as a database fault.
core::Result<PayrollLine> read_line(BooksContext& books, std::string_view line_id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT data_json FROM payroll_lines WHERE id=?", {std::string(line_id)}));
  if (!row) return std::unexpected(core::invalid_input("Payroll line not found"));
  const std::string_view text = TAVORO_TRY(row_str(*row, "data_json"));
  auto line = deserialize_payroll_line(text);
  if (!line) return std::unexpected(core::invalid_database());
  return std::move(*line);
}

// The new line of one input on a loaded run, checked as an edit.
core::Result<PayrollLine> recalculate_on(BooksContext& books, const PayrollRun& run,
                                         const PayrollRunContext& context,
                                         const PayrollLine& stored, const PayrollLineInput& input) {
  Employee employee = stored.employee;
  // A draft takes the employee afresh as of the period's last day, so changes made since the line
  // was stored reach it. In any other status the copy in the line is used, and a preview keeps to
  // the employee the line was reckoned on.
  if (run.status == PayrollRunStatus::Draft) {
    employee = TAVORO_TRY(load_pay_employee(books, stored.employee, run.period_end));
  }
  EarlierMonthLines earlier = TAVORO_TRY(earlier_month_lines(books, context, employee.id));
  // The limit is on the note's size in bytes, so accented letters use it up faster than plain
  // ones.
  if (input.hr_note) TAVORO_TRY(core::check_text_length(input.hr_note->size(), kMaxHrNoteBytes));
  // The comparison is with what HR generated, not with the line's last input. If HR gave a basic
  // pay of 50,000, an input of 52,000 needs a note each time it is saved, and going back to 50,000
  // needs none. A line without a snapshot has nothing to override and skips the rule.
  if (stored.hr_snapshot && hr_fed_part(input) != hr_fed_part(stored.hr_snapshot->generated) &&
      !has_text(input.hr_note)) {
    return std::unexpected(core::invalid_input("Add a note to override the automatic HR figures"));
  }
  PayrollLine line = TAVORO_TRY(compute_payroll_line(
      stored.id, run.id, employee, input, payroll_line_context(context, std::move(earlier))));
  // The calculation builds a new line, so the snapshot is carried over by hand. Without it the
  // next edit would find nothing to compare with and would ask for no note.
  line.hr_snapshot = stored.hr_snapshot;
  return line;
}

// What every change of lines ends with; the reloaded run.
core::Result<PayrollRun> finish_line_change(BooksContext& books, const PayrollRun& before) {
  // The changed lines must already be stored, because the totals are summed from the lines read
  // back. The last load comes after both steps so that the returned run shows the preparation
  // withdrawn and the new totals. The run passed in is the one loaded before the change, and its
  // prepared_by decides what is cleared.
  TAVORO_TRY(clear_payroll_prepared(books, before));
  TAVORO_TRY(update_payroll_totals(books, before.id));
  return load_payroll_run(books, before.id);
}

// The write's own body can return only a status, so the run is carried out through the optional. A
// failing body returns before the optional is read, so it is filled whenever the last line is
// reached.
core::Result<PayrollRun> in_write(
    BooksContext& books, const std::function<core::Result<PayrollRun>(BooksContext&)>& body) {
  std::optional<PayrollRun> out;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    out = TAVORO_TRY(body(ctx));
    return {};
  }));
  return std::move(*out);
}

}  // namespace

// The single test of whether a run is reckoned month to date. Gathering earlier lines, building
// the line context and the reversal check all ask it, so they cannot disagree.
bool run_month_to_date(const PayrollRunContext& run) {
  return month_to_date_applies(run.frequency, run.kind, run.settings);
}

// The employee's lines of the run's month in the other runs standing recorded.
constexpr std::string_view kEarlierMonthLinesSql =
    "SELECT l.data_json,r.frequency,r.kind,r.settings_json FROM payroll_lines l JOIN "
    "payroll_runs r ON r.id=l.run_id WHERE l.employee_id=? AND r.period=? AND r.id<>? "
    "AND " TAVORO_RUN_STANDING " ORDER BY r.period_end,r.pay_date,r.created_at";

core::Result<EarlierMonthLines> earlier_month_lines(BooksContext& books,
                                                    const PayrollRunContext& run,
                                                    std::string_view employee_id) {
  EarlierMonthLines earlier;
  // A run not reckoned month to date gets an empty list without a query, so callers need not test
  // for it first.
  if (!run_month_to_date(run)) return earlier;
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection, kEarlierMonthLinesSql, {std::string(employee_id), run.period, run.id}));
  for (const RowMap& row : rows) {
    const std::string_view frequency_word = TAVORO_TRY(row_str(row, "frequency"));
    const std::string_view kind_word = TAVORO_TRY(row_str(row, "kind"));
    auto frequency = deserialize_pay_frequency(core::Json(frequency_word));
    auto kind = deserialize_run_kind(core::Json(kind_word));
    if (!frequency || !kind) return std::unexpected(core::invalid_database());
    const PayrollSettings settings = TAVORO_TRY(run_settings_from_row(row));
    // Judged by the settings stored with the other run, not by those of the run being calculated.
    // One regular weekly or daily run on the per-period basis is enough to set the flag for the
    // whole month, and no later row clears it; a run of another kind or frequency leaves it as it
    // is.
    if ((*frequency == PayFrequency::Weekly || *frequency == PayFrequency::Daily) &&
        *kind == PayrollRunKind::Regular && settings.short_run_basis == ShortRunBasis::PerPeriod) {
      earlier.per_period = true;
    }
    const std::string_view text = TAVORO_TRY(row_str(row, "data_json"));
    auto line = deserialize_payroll_line(text);
    if (!line) return std::unexpected(core::invalid_database());
    earlier.lines.push_back(std::move(*line));
  }
  return earlier;
}

// Takes the earlier lines by value and moves them into the context, so a caller that needs them
// again must pass a copy.
PayrollLineContext payroll_line_context(const PayrollRunContext& run, EarlierMonthLines earlier) {
  PayrollLineContext context;
  context.earlier_lines = std::move(earlier.lines);
  context.earlier_per_period = earlier.per_period;
  context.period_start = run.period_start;
  context.period_end = run.period_end;
  context.settings = run.settings;
  context.frequency = run.frequency;
  context.month_to_date = run_month_to_date(run);
  return context;
}

core::Status add_payroll_employee(BooksContext& books, const PayrollRunContext& run,
                                  const Employee& employee) {
  TAVORO_TRY(add_payroll_employee_line(books, run, employee));
  return {};
}

// Calculates and stores one employee's line from the HR figures and returns it as stored. It
// leaves the run's totals and preparation alone; those are the caller's to bring up to date once
// all its lines are in.
core::Result<PayrollLine> add_payroll_employee_line(BooksContext& books,
                                                    const PayrollRunContext& run,
                                                    const Employee& employee, core::Json* stored) {
  // Removing a line only marks its row, so an employee added back is found here. The old row and
  // its id are used again, and the run does not gain a second row for the same employee.
  const std::optional<RowMap> removed = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT id FROM payroll_lines WHERE run_id=? AND employee_id=? AND removed_at IS NOT NULL",
      {run.id, employee.id}));
  GeneratedPayrollInput fed = TAVORO_TRY(hr_pay_feed_with_snapshot(books, run, employee));
  const PayrollLineInput& generated = fed.generated;
  TAVORO_TRY(save_request_pay_item_definitions(books, generated.items));
  EarlierMonthLines earlier = TAVORO_TRY(earlier_month_lines(books, run, employee.id));
  std::string line_id;
  if (removed) {
    const std::string_view kept_id = TAVORO_TRY(row_str(*removed, "id"));
    line_id = std::string(kept_id);
  } else {
    line_id = TAVORO_TRY(new_id(books));
  }
  // A recovery the HR figures plan takes no more than the line pays; what is
  // left stays owed, for the next run or the final pay.
  PayrollLineInput input = generated;
  // May be called more than once while a recovery is fitted to the pay. Each try therefore copies
  // the earlier lines; moving them would leave the second try with none and reckon its tax as if
  // the month had no other pay.
  const ComputeLine compute = [&](const PayrollLineInput& tried) {
    return compute_payroll_line(line_id, run.id, employee, tried,
                                payroll_line_context(run, earlier));
  };
  PayrollLine line = TAVORO_TRY(take_what_the_line_pays(input, compute));
  // Attached before the line is turned into JSON, so it is part of the stored text and later edits
  // can be compared with what HR generated.
  line.hr_snapshot = std::move(fed.snapshot);
  core::Json json = serialize_payroll_line(line);
  const std::string text = TAVORO_TRY(compact_json_text(json));
  if (removed) {
    TAVORO_TRY(sql_execute(books.connection,
                           "UPDATE payroll_lines SET data_json=?,removed_at=NULL WHERE id=?",
                           {text, line_id}));
  } else {
    TAVORO_TRY(
        sql_execute(books.connection,
                    "INSERT INTO payroll_lines(id,run_id,employee_id,data_json) VALUES(?,?,?,?)",
                    {line_id, run.id, employee.id, text}));
  }
  // Follows the insert because the dims are set on a row found by the line's id.
  TAVORO_TRY(set_line_dims(books, line));
  // Handed over last, as the stored text had to be written from it first.
  if (stored != nullptr) *stored = std::move(json);
  return line;
}

core::Status clear_payroll_prepared(BooksContext& books, const PayrollRun& run) {
  TAVORO_TRY(withdraw_approval_submission(books, "payroll_run", run.id));
  // Only the columns are skipped for a run nobody prepared; the approval submission above is
  // withdrawn either way. The four columns are cleared together, so no hash or shortfall note
  // outlives the preparation it belonged to.
  if (!run.prepared_by) return {};
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE payroll_runs SET prepared_by=NULL,prepared_at=NULL,"
                         "prepared_hash=NULL,shortfall_note=NULL WHERE id=?",
                         {run.id}));
  return {};
}

core::Status update_payroll_totals(BooksContext& books, std::string_view run_id) {
  // Loads the run again so that the totals come from the lines as they now stand in the database,
  // not from a copy taken before the change.
  const PayrollRun run = TAVORO_TRY(load_payroll_run(books, run_id));
  return store_payroll_totals(books, run.id, run.lines);
}

// Replaces the stored totals outright, so the lines given must be all the run's lines and not just
// the changed ones. Run creation calls it directly with the lines it has just made and spares a
// reload.
core::Status store_payroll_totals(BooksContext& books, std::string_view run_id,
                                  std::span<const PayrollLine> lines) {
  const PayrollTotals totals = TAVORO_TRY(sum_payroll_totals(lines));
  const std::string text = TAVORO_TRY(compact_json_text(payroll_totals_to_json(totals)));
  TAVORO_TRY(sql_execute(books.connection, "UPDATE payroll_runs SET totals_json=? WHERE id=?",
                         {text, std::string(run_id)}));
  return {};
}

core::Result<std::string> payroll_line_run(BooksContext& books, std::string_view line_id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT run_id FROM payroll_lines WHERE id=?", {std::string(line_id)}));
  if (!row) return std::unexpected(core::invalid_input("Payroll line not found"));
  const std::string_view run_id = TAVORO_TRY(row_str(*row, "run_id"));
  // Copied because the view points into the row, which ends with this function.
  return std::string(run_id);
}

// Reads and calculates only, with nothing written. It does not insist on an unposted run, which is
// why recalculate_on handles runs that are no longer drafts.
core::Result<PayrollLine> recalculate_payroll_line(BooksContext& books, std::string_view line_id,
                                                   const PayrollLineInput& input) {
  const PayrollLine stored = TAVORO_TRY(read_line(books, line_id));
  const PayrollRun run = TAVORO_TRY(load_payroll_run(books, stored.run_id));
  const PayrollRunContext context = TAVORO_TRY(effective_payroll_settings(books, run.id));
  return recalculate_on(books, run, context, stored, input);
}

core::Result<PayrollRun> update_payroll_lines(BooksContext& books, std::string_view run_id,
                                              const std::vector<PayrollLineUpdate>& updates) {
  if (updates.empty() || updates.size() > 10'000) {
    return std::unexpected(core::invalid_input("Change between 1 and 10,000 lines at once"));
  }
  // Checked inside the write, so the run and its lines stay as checked until
  // the new lines are stored.
  return in_write(books, [&](BooksContext& ctx) -> core::Result<PayrollRun> {
    const PayrollRun run = TAVORO_TRY(require_unposted_payroll_run(ctx, run_id));
    for (const PayrollLineUpdate& update : updates) {
      // Refuses an id that belongs to another run. The later search for the same id relies on this
      // check, since it uses what it finds without testing for the end of the list.
      const bool live = std::any_of(run.lines.begin(), run.lines.end(),
                                    [&](const PayrollLine& l) { return l.id == update.line_id; });
      if (!live) return std::unexpected(core::invalid_input("Payroll line not found in this run"));
      for (const PayrollItem& item : update.input.items) {
        if (item.definition.account_id) {
          TAVORO_TRY(get_active_account(ctx, *item.definition.account_id));
        }
      }
    }
    const PayrollRunContext context = TAVORO_TRY(effective_payroll_settings(ctx, run.id));
    std::vector<PayrollLine> lines;
    lines.reserve(updates.size());
    // All the new lines are calculated before any is stored, each from the line as first loaded.
    // If an id appears twice, both results are stored in turn and the later one stands, while the
    // audit entry lists both.
    for (const PayrollLineUpdate& update : updates) {
      const auto stored =
          std::find_if(run.lines.begin(), run.lines.end(),
                       [&](const PayrollLine& l) { return l.id == update.line_id; });
      PayrollLine line = TAVORO_TRY(recalculate_on(ctx, run, context, *stored, update.input));
      lines.push_back(std::move(line));
    }
    core::Json audited = core::Json::array();
    for (const PayrollLine& line : lines) {
      TAVORO_TRY(store_line(ctx, line));
      TAVORO_TRY(set_line_dims(ctx, line));
      // The audit keeps each line's overrides rather than its whole input, and the batch makes one
      // entry however many lines it holds.
      core::Json overrides = line_input_to_json(line.input)["overrides"];
      audited.push_back(core::Json{{"lineId", line.id}, {"overrides", std::move(overrides)}});
    }
    TAVORO_TRY(write_audit_log(ctx, kAuditPayrollLineUpdated,
                               core::Json{{"runId", run.id}, {"lines", std::move(audited)}}));
    return finish_line_change(ctx, run);
  });
}

core::Result<PayrollRun> add_payroll_employees(BooksContext& books, std::string_view run_id,
                                               const std::vector<std::string>& employee_ids) {
  return in_write(books, [&](BooksContext& ctx) -> core::Result<PayrollRun> {
    const PayrollRun run = TAVORO_TRY(require_unposted_payroll_run(ctx, run_id));
    if (employee_ids.empty() || employee_ids.size() > 10'000) {
      return std::unexpected(core::invalid_input("Choose employees to add"));
    }
    const std::vector<Employee> registered =
        TAVORO_TRY(list_employee_pay_rows(ctx, run.period_end));
    std::set<std::string> taken;
    for (const PayrollLine& line : run.lines) taken.insert(line.employee.id);
    std::vector<const Employee*> kept;
    for (const std::string& id : employee_ids) {
      // Skips anyone already on the run and anyone repeated in the request: with A on the run, a
      // request for A, B and B adds B once. An unknown id is not skipped but refuses the whole
      // request.
      if (!taken.insert(id).second) continue;
      const auto found = std::find_if(registered.begin(), registered.end(),
                                      [&](const Employee& e) { return e.id == id; });
      if (found == registered.end()) {
        return std::unexpected(core::invalid_input("Choose registered employees"));
      }
      // Everyone here was named by the caller, so a final pay held elsewhere refuses the request,
      // as it does for people named when a run is created. Only regular runs are held to this.
      if (run.kind == PayrollRunKind::Regular) {
        const bool closed = TAVORO_TRY(
            final_period_closed_to_run(ctx, id, run.period_start, run.period_end, run.id));
        if (closed) return std::unexpected(core::invalid_input(kFinalPayElsewhere));
      }
      // Points into the list of registered employees, which must stay alive and unchanged until
      // the lines are added.
      kept.push_back(&*found);
    }
    const PayrollRunContext context = TAVORO_TRY(effective_payroll_settings(ctx, run.id));
    for (const Employee* employee : kept) {
      TAVORO_TRY(write_audit_log(ctx, kAuditPayrollLineAdded,
                                 core::Json{{"runId", run.id}, {"employeeId", employee->id}}));
      TAVORO_TRY(add_payroll_employee(ctx, context, *employee));
    }
    // Reached even when everyone asked for was already on the run, so such a request still
    // withdraws the preparation.
    return finish_line_change(ctx, run);
  });
}

core::Result<PayrollRun> remove_payroll_line(BooksContext& books, std::string_view line_id) {
  return in_write(books, [&](BooksContext& ctx) -> core::Result<PayrollRun> {
    const std::string run_id = TAVORO_TRY(payroll_line_run(ctx, line_id));
    const PayrollRun run = TAVORO_TRY(require_unposted_payroll_run(ctx, run_id));
    const std::string now = TAVORO_TRY(clock_now_text(ctx));
    // The row and its figures stay, marked with the time of removal, so add_payroll_employee_line
    // can bring the same line back later.
    TAVORO_TRY(sql_execute(ctx.connection, "UPDATE payroll_lines SET removed_at=? WHERE id=?",
                           {now, std::string(line_id)}));
    TAVORO_TRY(write_audit_log(ctx, kAuditPayrollLineRemoved,
                               core::Json{{"runId", run.id}, {"lineId", std::string(line_id)}}));
    return finish_line_change(ctx, run);
  });
}

// Has the same shape as hr_fed_part but keeps every item, including those HR did not generate. The
// overrides and the HR note are left out.
core::Json line_input_audit_detail(const PayrollLineInput& input) {
  core::Json out = core::Json::object();
  out["basic"] = input.basic_pay;
  out["units"] =
      input.basic_units_milli ? core::Json(*input.basic_units_milli) : core::Json(nullptr);
  out["items"] = line_input_to_json(input)["items"];
  return out;
}

}  // namespace tavoro::db
