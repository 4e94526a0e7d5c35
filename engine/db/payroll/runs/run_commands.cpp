// The pay run methods: reading runs, creating one for a pay period, its pay
// date, the line edits, submitting and discarding. The HR refresh is served by
// the HR directory's commands, which call refresh_payroll_hr.
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/command_input.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/store.hpp"
#include "db/payroll/due/payroll_due.hpp"
#include "db/payroll/runs/payroll_runs.hpp"
#include "db/payroll_links/run_recorded.hpp"

namespace tavoro::db {

// Turns the positional JSON arguments of the payroll run methods into typed input, passes it to
// the run functions and turns the outcome back into JSON. Each body has the signature the binding
// table at the end needs, and the table pairs it with its method name. Bodies read their arguments
// first, so malformed ones fail before the run functions are called. Edits that keep the run
// answer with the whole run through run_reply, while a preview answers with one line and a discard
// with null.
constexpr auto record_fields(core::RecordTag<SubmitPayrollOptions>) {
  using R = SubmitPayrollOptions;
  return core::fields(core::member<&R::confirm_loan_shortfall, core::as_bool>(
                          "confirmLoanShortfall", core::Presence::Optional),
                      core::member<&R::note, core::as_text>("note"));
}

namespace {

using Args = std::span<const core::Json>;

// Takes the result itself rather than a run, so a body can pass a call straight in. An error goes
// on unchanged, and a run is moved into its reply.
core::Result<core::Json> run_reply(BooksContext& books, core::Result<PayrollRun> run) {
  if (!run) return std::unexpected(run.error());
  return payroll_run_reply(books, std::move(*run));
}

// The general input check comes before the parse, and any parse failure becomes the one general
// fields error.
core::Result<PayrollLineInput> read_line_input_arg(const core::Json& argument) {
  TAVORO_TRY(core::check_command_input(argument));
  auto input = line_input_from_json(argument);
  if (!input) return std::unexpected(core::fields_error());
  return std::move(*input);
}

// Accepts an edit in two shapes: an object {"lineId": ..., "input": ...} or the pair [lineId,
// input]. The id is only checked to be a string here; whether it is a line of the run is settled
// by update_payroll_lines inside its write.
core::Result<PayrollLineUpdate> read_line_update(const core::Json& value) {
  const core::Json* line_id = nullptr;
  const core::Json* input = nullptr;
  if (value.is_object()) {
    // Exactly two keys, both of them the expected names, leaves no room for an extra one:
    // {"lineId", "input", "note"} has three and is refused. The lookups below also rely on this,
    // since indexing a const JSON object by a missing key is undefined.
    if (value.size() != 2 || !value.contains("lineId") || !value.contains("input")) {
      return std::unexpected(core::fields_error());
    }
    line_id = &value["lineId"];
    input = &value["input"];
  } else if (value.is_array() && value.size() == 2) {
    line_id = &value[0];
    input = &value[1];
  } else {
    return std::unexpected(core::fields_error());
  }
  if (!line_id->is_string()) return std::unexpected(core::fields_error());
  auto read = line_input_from_json(*input);
  if (!read) return std::unexpected(core::fields_error());
  return PayrollLineUpdate{.line_id = line_id->get<std::string>(), .input = std::move(*read)};
}

core::Result<core::Json> payroll_run_body(BooksContext& books, std::string_view, Args args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  return run_reply(books, load_payroll_run(books, id));
}

core::Result<core::Json> payroll_runs_body(BooksContext& books, std::string_view, Args) {
  // A discarded run is left out only while it has no entry; one that carries an entry stays
  // listed. The newest period comes first, and created_at settles ties between runs with the same
  // dates.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT id FROM payroll_runs WHERE NOT (status='discarded' AND entry_id IS NULL) ORDER BY "
      "period DESC,period_start DESC,pay_date DESC,created_at DESC"));
  core::Json out = core::Json::array();
  for (const RowMap& row : rows) {
    const std::string_view id = TAVORO_TRY(row_str(row, "id"));
    PayrollRun run = TAVORO_TRY(load_payroll_run(books, id));
    out.push_back(payroll_run_reply(books, std::move(run)));
  }
  return out;
}

// Sums the lines of every standing run of the month as one list, so several weekly runs give a
// single set of totals.
core::Result<core::Json> period_totals_body(BooksContext& books, std::string_view, Args args) {
  const std::string month = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  // Any month that does not read, a thirteenth one too, gets the month's own
  // sentence here.
  if (!parse_payroll_month(month)) {
    return std::unexpected(core::invalid_input("Choose a payroll month (YYYY-MM)"));
  }
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT l.data_json FROM payroll_lines l JOIN payroll_runs r ON r.id=l.run_id WHERE "
      "r.period=? AND " TAVORO_RUN_STANDING " ORDER BY l.rowid",
      {month}));
  std::vector<PayrollLine> lines;
  for (const RowMap& row : rows) {
    const std::string_view text = TAVORO_TRY(row_str(row, "data_json"));
    auto line = deserialize_payroll_line(text);
    // An unreadable line fails the whole request; skipping it would give totals that are too low
    // with no sign of it.
    if (!line) return std::unexpected(core::invalid_database());
    lines.push_back(std::move(*line));
  }
  const PayrollTotals totals = TAVORO_TRY(sum_payroll_totals(lines));
  return payroll_totals_to_json(totals);
}

core::Result<core::Json> create_run_body(BooksContext& books, std::string_view, Args args) {
  const CreatePayrollRun input = TAVORO_TRY(create_payroll_run_from_json(argument_at(args, 0)));
  // Does not go through run_reply, because the creation reply is built from the JSON the new lines
  // were stored from.
  return create_payroll_run_reply(books, input);
}

core::Result<core::Json> update_date_body(BooksContext& books, std::string_view, Args args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::string date =
      TAVORO_TRY(core::read_checked_value<core::as_date>(argument_at(args, 1)));
  return run_reply(books, update_payroll_date(books, id, date));
}

// Runs the same calculation as saving the edit but stores nothing. The caller's grants go into the
// reply, as the line carries the employee's details.
core::Result<core::Json> preview_line_body(BooksContext& books, std::string_view, Args args) {
  const std::string line_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const PayrollLineInput input = TAVORO_TRY(read_line_input_arg(argument_at(args, 1)));
  PayrollLine line = TAVORO_TRY(recalculate_payroll_line(books, line_id, input));
  return payroll_line_reply(std::move(line), caller_grants(books));
}

core::Result<core::Json> update_line_body(BooksContext& books, std::string_view, Args args) {
  const std::string line_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  PayrollLineInput input = TAVORO_TRY(read_line_input_arg(argument_at(args, 1)));
  // The caller names only a line, so its run is looked up first. The edit then goes through as a
  // batch of one and meets the same checks as a larger batch.
  const std::string run_id = TAVORO_TRY(payroll_line_run(books, line_id));
  return run_reply(books, update_payroll_lines(
                              books, run_id,
                              {PayrollLineUpdate{.line_id = line_id, .input = std::move(input)}}));
}

core::Result<core::Json> update_lines_body(BooksContext& books, std::string_view, Args args) {
  const std::string run_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const core::Json& list = argument_at(args, 1);
  // Checked once for the whole list, which is why read_line_update does not repeat it for each
  // entry.
  TAVORO_TRY(core::check_command_input(list));
  if (!list.is_array()) return std::unexpected(core::fields_error());
  std::vector<PayrollLineUpdate> updates;
  updates.reserve(list.size());
  // Every entry is read before the update starts, so one malformed entry refuses the list with no
  // line changed. The limit on how many lines may change is kept by update_payroll_lines.
  for (const core::Json& value : list) {
    PayrollLineUpdate update = TAVORO_TRY(read_line_update(value));
    updates.push_back(std::move(update));
  }
  return run_reply(books, update_payroll_lines(books, run_id, updates));
}

core::Result<core::Json> add_employees_body(BooksContext& books, std::string_view, Args args) {
  const std::string run_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::vector<std::string> ids = TAVORO_TRY(read_checked_text_list_arg(argument_at(args, 1)));
  return run_reply(books, add_payroll_employees(books, run_id, ids));
}

core::Result<core::Json> remove_line_body(BooksContext& books, std::string_view, Args args) {
  const std::string line_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  return run_reply(books, remove_payroll_line(books, line_id));
}

core::Result<core::Json> submit_body(BooksContext& books, std::string_view, Args args) {
  const std::string run_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::string preparer = TAVORO_TRY(parse_text_arg(argument_at(args, 1)));
  const core::Json& third = argument_at(args, 2);
  SubmitPayrollOptions options;
  // A null third argument leaves the options at their defaults; anything else must read as a full
  // options record.
  if (!third.is_null())
    options = TAVORO_TRY(core::read_checked_record<SubmitPayrollOptions>(third));
  return run_reply(books, submit_payroll_run(books, run_id, preparer, options));
}

core::Result<core::Json> discard_body(BooksContext& books, std::string_view, Args args) {
  const std::string run_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::optional<std::string> reason =
      TAVORO_TRY(parse_optional_text_arg(argument_at(args, 1)));
  TAVORO_TRY(discard_payroll_run(books, run_id, reason));
  return core::Json(nullptr);
}

}  // namespace

BindingTable payroll_run_bindings() {
  // Static, so the array outlives this call and the returned table can go on referring to it.
  static constexpr MethodBinding kBindings[] = {
      {"payrollRun", payroll_run_body},
      {"payrollRuns", payroll_runs_body},
      {"payrollPeriodTotals", period_totals_body},
      {"createPayrollRun", create_run_body},
      {"updatePayrollDate", update_date_body},
      {"previewPayrollLine", preview_line_body},
      {"updatePayrollLine", update_line_body},
      {"updatePayrollLines", update_lines_body},
      {"addPayrollEmployees", add_employees_body},
      {"removePayrollLine", remove_line_body},
      {"submitPayrollRun", submit_body},
      {"discardPayrollRun", discard_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
