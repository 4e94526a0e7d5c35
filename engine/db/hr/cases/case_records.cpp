// Cases and their steps read from their rows and written out as replies, and
// the employee's view of the trail.
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/enum_words.hpp"
#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "db/hr/cases/hr_cases.hpp"
#include "db/hr/data_export/linked_employee.hpp"

namespace tavoro::db {

// These are the same four keys that hr_case_to_json writes under "input". The kind is taken as
// plain text here; open_hr_case checks it against the known words.
constexpr auto record_fields(core::RecordTag<HrCaseInput>) {
  using R = HrCaseInput;
  using core::member;
  return core::list_fields(member<&R::employee_id, core::as_text>("employeeId"),
                           member<&R::kind, core::as_text>("kind"),
                           member<&R::category, core::as_text>("category"),
                           member<&R::opened_on, core::as_date>("openedOn"));
}

// The content is taken as raw JSON of any shape. add_hr_case_step later checks the kind, the size
// of the content, the attachment and the date.
constexpr auto record_fields(core::RecordTag<HrCaseStepInput>) {
  using R = HrCaseStepInput;
  using core::member;
  return core::list_fields(
      member<&R::case_id, core::as_text>("caseId"), member<&R::kind, core::as_text>("kind"),
      member<&R::on_date, core::as_date>("onDate"), member<&R::data, core::as_raw>("data"),
      member<&R::attachment_id, core::as_text>("attachmentId"),
      member<&R::employee_visible, core::as_bool>("employeeVisible"));
}

// The outcome is read as text, so an unknown word gets the "Choose an outcome" refusal from
// decide_hr_case.
constexpr auto record_fields(core::RecordTag<HrCaseDecision>) {
  using R = HrCaseDecision;
  using core::member;
  return core::list_fields(member<&R::id, core::as_text>("id"),
                           member<&R::outcome, core::as_text>("outcome"),
                           member<&R::warning_expires_on, core::as_date>("warningExpiresOn"),
                           member<&R::note, core::as_text>("note"));
}

// The expiry is read as a text here: a day that is not real gets the date
// rule's own sentence when the appeal is decided.
constexpr auto record_fields(core::RecordTag<HrCaseAppealDecision>) {
  using R = HrCaseAppealDecision;
  using core::member;
  // The new outcome and expiry matter only for a varied appeal; appeal_outcome does not look at
  // them for the other two results.
  return core::list_fields(member<&R::id, core::as_text>("id"),
                           member<&R::result, core::as_text>("result"),
                           member<&R::outcome, core::as_text>("outcome"),
                           member<&R::warning_expires_on, core::as_text>("warningExpiresOn"),
                           member<&R::note, core::as_text>("note"));
}

namespace {

// The keys of a step's content that the employee's view and the letter read.
constexpr std::array<std::string_view, 6> kSeenDataKeys{"title",   "text",    "body",
                                                        "outcome", "reasons", "warningExpiresOn"};

// An unknown word here was read from a row and not sent by a caller, so it is reported as a
// storage error and not as invalid input.
core::Status require_stored_word(std::string_view word, std::span<const std::string_view> words) {
  for (const std::string_view known : words) {
    if (known == word) return {};
  }
  return std::unexpected(core::storage_error());
}

core::Result<core::RawJson> stored_step_data(const RowMap& row) {
  const std::string_view text = TAVORO_TRY(row_str(row, "data_json"));
  core::Json data = core::parse_json(text);
  // Text that does not parse comes back as a discarded value, which must be caught before it is
  // wrapped and handed on as content.
  if (data.is_discarded()) return std::unexpected(core::storage_error());
  return core::RawJson(std::move(data));
}

// What every reading of a step row shares: its kind and date.
core::Status read_step_kind_and_date(const RowMap& row, HrCaseStepInput& step) {
  // The step may be left half filled when a later read fails. Both callers return the error at
  // once, so such a step goes no further.
  step.kind = TAVORO_TRY(row_string(row, "kind"));
  TAVORO_TRY(require_stored_word(step.kind, kCaseStepKindWords));
  step.on_date = TAVORO_TRY(row_date(row, "on_date"));
  return {};
}

// Only the kind has a fixed list of words; the category is free text and is taken as stored.
core::Result<HrCaseInput> read_case_input_row(const RowMap& row) {
  HrCaseInput input;
  input.employee_id = TAVORO_TRY(row_string(row, "employee_id"));
  input.kind = TAVORO_TRY(row_string(row, "kind"));
  TAVORO_TRY(require_stored_word(input.kind, kCaseKindWords));
  input.category = TAVORO_TRY(row_string(row, "category"));
  input.opened_on = TAVORO_TRY(row_date(row, "opened_on"));
  return input;
}

// The conditions on visibility and kind repeat case_step_seen_by_employee in SQL, so a change to
// one needs the same change in the other. Creation time and id settle the order of steps that
// share a date, which keeps the list the same from read to read.
constexpr std::string_view kVisibleStepsSql =
    "SELECT s.* FROM hr_case_steps s JOIN hr_cases c ON c.id=s.case_id WHERE c.employee_id=? "
    "AND s.employee_visible=1 AND s.kind NOT IN ('note','witness_statement') "
    "ORDER BY s.on_date,s.created_at,s.id";

}  // namespace

// The four readers differ only in the record type, which picks the field list above. They settle
// the shape of the argument; rules that need the book or the case are left to the writing
// functions.
core::Result<HrCaseInput> read_hr_case_input(const core::Json& argument) {
  return core::read_checked_record<HrCaseInput>(argument);
}

core::Result<HrCaseStepInput> read_hr_case_step_input(const core::Json& argument) {
  return core::read_checked_record<HrCaseStepInput>(argument);
}

core::Result<HrCaseDecision> read_hr_case_decision(const core::Json& argument) {
  return core::read_checked_record<HrCaseDecision>(argument);
}

core::Result<HrCaseAppealDecision> read_hr_case_appeal_decision(const core::Json& argument) {
  return core::read_checked_record<HrCaseAppealDecision>(argument);
}

// The content goes out whole, with every key it holds. For an employee's reading the cut has
// already been made by read_visible_case_step, so the same writer serves both views.
core::Json hr_case_step_to_json(const HrCaseStepInput& step) {
  core::Json out = core::Json::object();
  out["caseId"] = step.case_id;
  out["kind"] = step.kind;
  out["onDate"] = step.on_date;
  out["data"] = step.data.value();
  out["attachmentId"] = core::optional_json(step.attachment_id);
  out["employeeVisible"] = step.employee_visible;
  return out;
}

core::Json hr_case_steps_json(const std::vector<HrCaseStepInput>& steps) {
  core::Json out = core::Json::array();
  for (const HrCaseStepInput& step : steps) out.push_back(hr_case_step_to_json(step));
  return out;
}

// What was entered at opening is nested under "input", while what later moves change stands beside
// it. Outcome and expiry are written as null when the case has none, so the keys are always
// present.
core::Json hr_case_to_json(const HrCase& hr_case) {
  core::Json input = core::Json::object();
  input["employeeId"] = hr_case.input.employee_id;
  input["kind"] = hr_case.input.kind;
  input["category"] = hr_case.input.category;
  input["openedOn"] = hr_case.input.opened_on;
  core::Json out = core::Json::object();
  out["id"] = hr_case.id;
  out["input"] = std::move(input);
  out["status"] = core::enum_word(kCaseStatusWords, hr_case.status);
  out["outcome"] = hr_case.outcome
                       ? core::Json(core::enum_word(kCaseOutcomeWords, *hr_case.outcome))
                       : core::Json(nullptr);
  out["warningExpiresOn"] = core::optional_json(hr_case.warning_expires_on);
  out["steps"] = hr_case_steps_json(hr_case.steps);
  return out;
}

core::Json hr_cases_json(const std::vector<HrCase>& cases) {
  core::Json out = core::Json::array();
  for (const HrCase& hr_case : cases) out.push_back(hr_case_to_json(hr_case));
  return out;
}

// The case id comes from the caller, which selected the row by it. The content is kept in full,
// unlike in read_visible_case_step.
core::Result<HrCaseStepInput> read_case_step_row(const RowMap& row, std::string_view case_id) {
  HrCaseStepInput step;
  step.case_id = std::string(case_id);
  TAVORO_TRY(read_step_kind_and_date(row, step));
  step.data = TAVORO_TRY(stored_step_data(row));
  step.attachment_id = TAVORO_TRY(row_text(row, "attachment_id"));
  const std::int64_t visible = TAVORO_TRY(row_int(row, "employee_visible"));
  // The flag decides what an employee may see, so a value other than 0 or 1 is an error and is not
  // read as true or false.
  if (visible != 0 && visible != 1) return std::unexpected(core::storage_error());
  step.employee_visible = visible == 1;
  return step;
}

// The flag alone is not enough: a note or witness statement stays hidden even when it is marked
// visible. The letter uses this test, and kVisibleStepsSql states the same rule for the list.
bool case_step_seen_by_employee(const HrCaseStepInput& step) {
  return step.employee_visible && step.kind != "note" && step.kind != "witness_statement";
}

// Expects a row picked by kVisibleStepsSql and does not test its visibility again. The attachment
// id is left unset, so the employee's view does not show that a file exists.
core::Result<HrCaseStepInput> read_visible_case_step(const RowMap& row) {
  HrCaseStepInput step;
  step.case_id = TAVORO_TRY(row_string(row, "case_id"));
  TAVORO_TRY(read_step_kind_and_date(row, step));
  const core::RawJson stored = TAVORO_TRY(stored_step_data(row));
  core::Json seen = core::Json::object();
  if (stored.value().is_object()) {
    // Copies only the listed keys, and only texts and nulls. Content of
    // {"title":"A","result":"varied","body":5} becomes {"title":"A"}: "result" is not listed and 5
    // is no text. Content that is not an object becomes an empty object.
    for (const std::string_view key : kSeenDataKeys) {
      const auto found = stored.value().find(key);
      if (found != stored.value().end() && (found->is_string() || found->is_null())) {
        seen[std::string(key)] = *found;
      }
    }
  }
  step.data = core::RawJson(std::move(seen));
  step.employee_visible = true;
  return step;
}

// Reads the case and then its steps, oldest first. One unreadable step fails the whole case, so a
// trail with a gap is never returned as complete.
core::Result<HrCase> load_hr_case(BooksContext& books, std::string_view case_id) {
  const SqlValue id{std::string(case_id)};
  const std::optional<RowMap> row =
      TAVORO_TRY(query_first_row(books.connection, "SELECT * FROM hr_cases WHERE id=?", {id}));
  if (!row) return std::unexpected(core::not_found("Case not found"));
  HrCase hr_case;
  hr_case.id = TAVORO_TRY(row_string(*row, "id"));
  hr_case.input = TAVORO_TRY(read_case_input_row(*row));
  hr_case.status = TAVORO_TRY(row_word<CaseStatus>(*row, "status", kCaseStatusWords));
  // The outcome may be missing, because a case has none until it is decided; the status must be
  // there.
  hr_case.outcome = TAVORO_TRY(row_optional_word<CaseOutcome>(*row, "outcome", kCaseOutcomeWords));
  hr_case.warning_expires_on = TAVORO_TRY(row_optional_date(*row, "warning_expires_on"));
  const std::vector<RowMap> steps = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT * FROM hr_case_steps WHERE case_id=? ORDER BY on_date,created_at,id", {id}));
  hr_case.steps.reserve(steps.size());
  for (const RowMap& step_row : steps) {
    HrCaseStepInput step = TAVORO_TRY(read_case_step_row(step_row, hr_case.id));
    hr_case.steps.push_back(std::move(step));
  }
  return hr_case;
}

// Loads each case by its id, so a listed case is the same as one read alone, steps included. The
// order of the rows is kept, and one case that cannot be read fails the list.
core::Result<std::vector<HrCase>> load_listed_cases(BooksContext& books,
                                                    const std::vector<RowMap>& rows) {
  std::vector<HrCase> cases;
  cases.reserve(rows.size());
  for (const RowMap& row : rows) {
    const std::string_view id = TAVORO_TRY(row_str(row, "id"));
    HrCase hr_case = TAVORO_TRY(load_hr_case(books, id));
    cases.push_back(std::move(hr_case));
  }
  return cases;
}

core::Result<std::vector<HrCase>> list_hr_cases(BooksContext& books, const HrQuery& query) {
  // A filter that is not given is bound as null, which makes its "IS NULL" half true for every
  // row. With only a status given, ?1 is null and lets all employees through while ?2 still
  // narrows the list.
  const SqlValue employee = query.employee_id ? SqlValue(*query.employee_id) : SqlValue();
  const SqlValue status = query.status ? SqlValue(*query.status) : SqlValue();
  const std::vector<RowMap> rows =
      TAVORO_TRY(query_all_rows(books.connection,
                                "SELECT id FROM hr_cases WHERE (?1 IS NULL OR employee_id=?1) AND "
                                "(?2 IS NULL OR status=?2) ORDER BY opened_on DESC,id",
                                {employee, status}));
  return load_listed_cases(books, rows);
}

// Gathers the visible steps of all the employee's cases into one list by date, so steps of
// different cases may alternate; caseId tells them apart. The id is used as given, and choosing
// the right employee is the caller's part.
core::Result<std::vector<HrCaseStepInput>> employee_visible_case_steps(
    BooksContext& books, std::string_view employee_id) {
  const std::vector<RowMap> rows = TAVORO_TRY(
      query_all_rows(books.connection, kVisibleStepsSql, {SqlValue(std::string(employee_id))}));
  std::vector<HrCaseStepInput> steps;
  steps.reserve(rows.size());
  for (const RowMap& row : rows) {
    HrCaseStepInput step = TAVORO_TRY(read_visible_case_step(row));
    steps.push_back(std::move(step));
  }
  return steps;
}

core::Result<std::vector<HrCaseStepInput>> visible_case_steps(BooksContext& books) {
  // The employee is found from the books context and not from an argument, so a request cannot
  // name someone else.
  const std::string employee_id = TAVORO_TRY(linked_employee_id(books));
  return employee_visible_case_steps(books, employee_id);
}

}  // namespace tavoro::db
