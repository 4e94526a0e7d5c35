// The accident and incident register: the reads with the officer's notice
// warning and the hiding of health details, the checks of a report, and the
// report, correction, investigation and closing of an incident.
#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/enum_words.hpp"
#include "core/result.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/audit.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/books_today.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/hr/safety/safety.hpp"
#include "db/hr/safety/safety_store.hpp"
#include "db/hr_links/date_room.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll/employees/employee_write_date.hpp"

namespace tavoro::db {
namespace {

// Keeps the incident register in the safety_incidents table and turns its rows into records for
// staff and, in a shorter form, for the employee who reported. Staff saves and employee reports
// pass the same input check and share one insert; investigating and closing are separate updates
// that begin by reading the incident's present state. Status moves from reported to investigating
// to closed, and a closed incident takes no further correction or investigation. Each change runs
// in a write transaction together with its audit entry and answers with the row read back. Staff
// reads go through one row reader, which blanks health texts for viewers not entitled to them and
// adds the notice warning.
const AuditAction kAuditHrSafetyIncidentSaved{"hr.safety.incident_saved", FieldClass::Health};
const AuditAction kAuditHrSafetyIncidentReported{"hr.safety.incident_reported", FieldClass::Health};
const AuditAction kAuditHrSafetyIncidentInvestigated{"hr.safety.incident_investigated",
                                                     FieldClass::Health};
const AuditAction kAuditHrSafetyIncidentClosed{"hr.safety.incident_closed", FieldClass::Health};

// The limits are in bytes, so text with accented or non-Latin letters in UTF-8 reaches them with
// fewer characters than plain ASCII.
constexpr std::size_t kIncidentLocationMaxBytes = 200;
constexpr std::size_t kIncidentTextMaxBytes = 4000;
constexpr std::size_t kIncidentPersonMaxBytes = 120;
constexpr std::size_t kIncidentInvestigatorMaxBytes = 120;
constexpr std::size_t kIncidentCloseNoteMaxBytes = 1000;
// A count of 366 is accepted and 367 refused. The number is also written out in the error messages
// of the input check and of the investigation, so all three places have to change together.
constexpr std::uint32_t kIncidentMaxDaysLost = 366;
constexpr std::string_view kIncidentNotFound = "Incident not found";
constexpr std::string_view kIncidentClosed = "This incident is closed";
constexpr std::string_view kNoticeBeforeIncident = "A notice comes on or after the incident date";

// Every column of the incident, the involved employee's name and the count of
// the incident's open actions.
constexpr std::string_view kIncidentSelect =
    "SELECT i.*,json_extract(e.data_json,'$.name') AS employee_name,"
    "(SELECT COUNT(*) FROM safety_actions a WHERE a.source_kind='incident' AND "
    "a.source_id=i.id AND a.status='open') AS open_actions "
    "FROM safety_incidents i LEFT JOIN employees e ON e.id=i.employee_id ";

// "HH:MM" of a real time of day.
bool incident_time_of_day(std::string_view time) {
  // The length and the colon are settled first, which makes the fixed positions below valid to
  // read. "7:30" has four characters and fails here; "07:30" goes on.
  if (time.size() != 5 || time[2] != ':') return false;
  // Positions 0, 1, 3 and 4 are the digits around the colon. Without this check the subtraction of
  // '0' below would turn other characters into meaningless numbers.
  for (const std::size_t at : {0U, 1U, 3U, 4U}) {
    if (!is_ascii_digit(time[at])) return false;
  }
  const int hours = (time[0] - '0') * 10 + (time[1] - '0');
  const int minutes = (time[3] - '0') * 10 + (time[4] - '0');
  // "23:59" gives 23 and 59 and passes; "24:00" gives 24 hours and fails, so midnight is written
  // "00:00".
  return hours <= 23 && minutes <= 59;
}

// Shared by the report check and the investigation, so both hold the notice dates to the same
// rule. Either date may be absent. The incident date is taken as already checked: the report check
// does that just before, and the investigation passes the stored one.
core::Status check_incident_notice_dates(std::string_view occurred_on,
                                         const std::optional<std::string>& authority,
                                         const std::optional<std::string>& insurer) {
  TAVORO_TRY(check_optional_hr_date_room(authority, "Choose the day the officer was told"));
  TAVORO_TRY(check_optional_hr_date_room(insurer, "Choose the day the insurer was told"));
  for (const std::optional<std::string>* notice : {&authority, &insurer}) {
    // The dates are compared as text, which agrees with calendar order as long as they are
    // zero-padded and start with the year. A notice on the incident day itself is equal, not
    // smaller, and is accepted.
    if (*notice && **notice < occurred_on) {
      return std::unexpected(core::invalid_input(kNoticeBeforeIncident));
    }
  }
  return {};
}

// The written notice to the area occupational safety and health officer is owed
// for an injury, illness or dangerous occurrence that harmed someone: within a
// day of a death, within a week otherwise. It stays until a notice is recorded,
// whatever the incident's status or the day.
core::Result<std::optional<HrWarning>> incident_notice_warning(const SafetyIncidentInput& input) {
  // Only the officer's notice settles the warning; a recorded notice to the insurer has no effect
  // on it.
  if (input.authority_notified_on) return std::nullopt;
  const bool notifiable =
      input.kind == "injury" || input.kind == "illness" || input.kind == "dangerous_occurrence";
  // Both conditions must hold for a notice to be owed: one of the three kinds above and a severity
  // other than "none". An "injury" saved with severity "none" therefore carries no warning.
  if (!notifiable || input.severity == "none") return std::nullopt;
  // The due day counts from the day of the incident, not from the day it was reported. For an
  // incident on the 10th, a fatal one is due by the 11th and any other notifiable one by the 17th.
  const std::string due =
      TAVORO_TRY(core::add_days(input.occurred_on, input.severity == "fatal" ? 1 : 7));
  return overridable_warning(
      "safety_notice_due",
      "Send the written notice to the area occupational safety and health officer by " + due + ".",
      "OSHA 2007 s.21");
}

// Reads a word column and holds it to the list the input check uses. A word outside the list means
// the stored row is bad, not the caller's input, so the answer is a storage error. Removing a word
// from a list would make older rows that hold it unreadable.
template <std::size_t N>
core::Result<std::string> stored_incident_word(const RowMap& row, std::string_view column,
                                               const std::array<std::string_view, N>& words) {
  std::string word = TAVORO_TRY(row_string(row, column));
  if (!safety_word_known(words, word)) return std::unexpected(core::storage_error());
  return word;
}

// Builds the full staff record from a row of kIncidentSelect, whose added columns employee_name
// and open_actions it needs; a plain SELECT from the table is not enough. The first column that
// cannot be read ends the whole read with its error. The actions themselves are not loaded here,
// only their open count.
core::Result<SafetyIncident> read_incident_row(BooksContext& books, const RowMap& row) {
  SafetyIncident incident;
  incident.id = TAVORO_TRY(row_string(row, "id"));
  SafetyIncidentInput& input = incident.input;
  // The id is repeated inside the input, so a record that was read can be edited and handed back
  // to save_safety_incident, which takes an input with an id as a correction.
  input.id = incident.id;
  input.occurred_on = TAVORO_TRY(row_date(row, "occurred_on"));
  input.occurred_time = TAVORO_TRY(row_text(row, "occurred_time"));
  input.location = TAVORO_TRY(row_string(row, "location"));
  input.kind = TAVORO_TRY(stored_incident_word(row, "kind", kIncidentKindWords));
  input.severity = TAVORO_TRY(stored_incident_word(row, "severity", kIncidentSeverityWords));
  input.description = TAVORO_TRY(row_string(row, "description"));
  input.employee_id = TAVORO_TRY(row_text(row, "employee_id"));
  input.person_name = TAVORO_TRY(row_text(row, "person_name"));
  input.injury = TAVORO_TRY(row_string(row, "injury"));
  input.treatment = TAVORO_TRY(row_string(row, "treatment"));
  input.days_lost = TAVORO_TRY(row_count32(row, "days_lost"));
  input.witnesses = TAVORO_TRY(row_string(row, "witnesses"));
  input.authority_notified_on = TAVORO_TRY(row_optional_date(row, "authority_notified_on"));
  input.insurer_notified_on = TAVORO_TRY(row_optional_date(row, "insurer_notified_on"));
  incident.status = TAVORO_TRY(row_word<IncidentStatus>(row, "status", kIncidentStatusWords));
  incident.reported_on = TAVORO_TRY(row_date(row, "reported_on"));
  incident.reported_by = TAVORO_TRY(row_string(row, "reported_by_name"));
  const std::string reported_by_id = TAVORO_TRY(row_string(row, "reported_by_id"));
  // Whoever recorded a report always sees what they wrote in it.
  incident.health_hidden =
      !hr_permission_held(books, kHealthGrant) && current_actor(books).id != reported_by_id;
  // The texts are emptied and the flag stays set, so a reader can tell hidden details from details
  // never entered. Because a hidden record carries blanks, saving it back must not write them;
  // save_safety_incident restores the stored texts for that reason.
  if (incident.health_hidden) {
    input.injury.clear();
    input.treatment.clear();
  }
  // A linked employee wins over a typed name: the name comes from the employee's present record,
  // so a later change of name shows here too. The typed person_name counts only when no employee
  // is linked, and both may be absent.
  if (input.employee_id) {
    incident.person = TAVORO_TRY(row_text(row, "employee_name"));
  } else {
    incident.person = input.person_name;
  }
  incident.root_cause = TAVORO_TRY(row_string(row, "root_cause"));
  incident.findings = TAVORO_TRY(row_string(row, "findings"));
  incident.investigator = TAVORO_TRY(row_string(row, "investigator"));
  incident.closed_on = TAVORO_TRY(row_optional_date(row, "closed_on"));
  incident.open_actions = TAVORO_TRY(row_count32(row, "open_actions"));
  // The warning is worked out on each read and not stored. It uses only the kind, severity,
  // incident date and officer's notice, so blanking the health texts above does not change it.
  const std::optional<HrWarning> warning = TAVORO_TRY(incident_notice_warning(input));
  if (warning) incident.warnings.push_back(*warning);
  return incident;
}

// The bare lookup behind get_safety_incident. An unknown id becomes a not-found error here, so
// callers need no check of their own for a missing row.
core::Result<SafetyIncident> incident_row_by_id(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row =
      TAVORO_TRY(query_first_row(books.connection, std::string(kIncidentSelect) + "WHERE i.id=?",
                                 {SqlValue(std::string(id))}));
  if (!row) return std::unexpected(core::not_found(kIncidentNotFound));
  return read_incident_row(books, *row);
}

// The row's own values for the insert and the update, texts trimmed.
std::vector<SqlValue> incident_values(const SafetyIncidentInput& input) {
  // The order here is a contract with two SQL statements: the column list of insert_incident after
  // its id, and the SET list of write_incident_update. A field added or moved in one place must be
  // added or moved in all three, or values land in the wrong columns.
  return {SqlValue(input.occurred_on),
          sql_optional_text(input.occurred_time),
          SqlValue(safety_trimmed(input.location)),
          SqlValue(input.kind),
          SqlValue(input.severity),
          SqlValue(safety_trimmed(input.description)),
          sql_optional_text(input.employee_id),
          sql_optional_text(trim_optional_text(input.person_name)),
          SqlValue(safety_trimmed(input.injury)),
          SqlValue(safety_trimmed(input.treatment)),
          SqlValue(static_cast<std::int64_t>(input.days_lost)),
          SqlValue(safety_trimmed(input.witnesses)),
          sql_optional_text(input.authority_notified_on),
          sql_optional_text(input.insurer_notified_on)};
}

// Stores a new incident and returns its id. It does no checks of its own: callers run
// check_incident_input first and write the audit entry after. The reporter's employee id is given
// only for an employee's own report; staff reports pass none, which keeps them out of
// list_my_incidents.
core::Result<std::string> insert_incident(BooksContext& books, const SafetyIncidentInput& input,
                                          const std::optional<std::string>& reporter_employee) {
  const std::string id = TAVORO_TRY(new_id(books));
  const core::Actor actor = current_actor(books);
  const std::string today = TAVORO_TRY(books_today(books));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  std::vector<SqlValue> values = incident_values(input);
  // The id goes in front and the five reporter and date values go behind the shared fourteen,
  // giving twenty values for the twenty placeholders. The remaining four columns, the status and
  // the three investigation texts, are literals in the SQL.
  values.insert(values.begin(), SqlValue(id));
  // The actor's name is stored beside the id, so the register shows the reporter under the name
  // held when the report was made. The reporting day is today in the books, separate from the day
  // of the incident.
  for (SqlValue value : {SqlValue(actor.id), SqlValue(actor.name),
                         sql_optional_text(reporter_employee), SqlValue(today), SqlValue(now)}) {
    values.push_back(std::move(value));
  }
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO safety_incidents(id,occurred_on,occurred_time,location,kind,severity,"
      "description,employee_id,person_name,injury,treatment,days_lost,witnesses,"
      "authority_notified_on,insurer_notified_on,reported_by_id,reported_by_name,"
      "reporter_employee_id,reported_on,status,root_cause,findings,investigator,created_at) "
      "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,'reported','','','',?)",
      values));
  return id;
}

// The audit detail names the incident by id only, so injury, treatment and other texts of the
// report do not get copied into the log.
core::Json incident_detail(std::string_view id) {
  return core::Json{{"incidentId", id}};
}

// A correction keeps the status, the reporter, the investigation and the
// report's dates.
core::Result<SafetyIncident> write_incident_update(BooksContext& books, std::string_view id,
                                                   const SafetyIncidentInput& input) {
  std::vector<SqlValue> values = incident_values(input);
  // The id is appended last because its placeholder stands in the WHERE clause, after the fourteen
  // SET values.
  values.emplace_back(std::string(id));
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE safety_incidents SET occurred_on=?,occurred_time=?,location=?,"
                         "kind=?,severity=?,description=?,employee_id=?,person_name=?,injury=?,"
                         "treatment=?,days_lost=?,witnesses=?,authority_notified_on=?,"
                         "insurer_notified_on=? WHERE id=?",
                         values));
  TAVORO_TRY(write_audit_log(books, kAuditHrSafetyIncidentSaved, incident_detail(id)));
  return get_safety_incident(books, id);
}

// The guard for steps that need an incident still open. It returns the incident it read, so
// callers can go on with its stored values, and it passes on the not-found error for an unknown
// id.
core::Result<SafetyIncident> open_incident(BooksContext& books, std::string_view id) {
  SafetyIncident incident = TAVORO_TRY(get_safety_incident(books, id));
  if (incident.status == IncidentStatus::Closed) {
    return std::unexpected(core::invalid_input(kIncidentClosed));
  }
  return incident;
}

}  // namespace

core::Result<std::vector<SafetyIncident>> list_safety_incidents(BooksContext& books,
                                                                const SafetyQuery& query) {
  // Each filter is optional: an absent one is bound as NULL and its condition is then true for
  // every row. Numbered placeholders let one value serve both the NULL test and the comparison.
  // Both ends of the date range are included.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      std::string(kIncidentSelect) +
          "WHERE (?1 IS NULL OR i.occurred_on>=?1) AND (?2 IS NULL OR i.occurred_on<=?2) "
          "AND (?3 IS NULL OR i.status=?3) ORDER BY i.occurred_on DESC,"
          "i.occurred_time IS NULL,i.occurred_time DESC,i.id LIMIT 5000",
      {sql_optional_text(query.from), sql_optional_text(query.to),
       sql_optional_text(query.status)}));
  // Rows pass through the same reader as a single incident, so hidden health details and warnings
  // behave alike in the list. The list carries the count of open actions but leaves the actions
  // themselves unloaded; get_safety_incident fills them.
  return safety_records_of(rows, [&](const RowMap& row) { return read_incident_row(books, row); });
}

core::Result<SafetyIncident> get_safety_incident(BooksContext& books, std::string_view id) {
  SafetyIncident incident = TAVORO_TRY(incident_row_by_id(books, id));
  // Actions share one table across sources, so the kind has to go with the id. The list holds
  // actions of any status the query returns, while open_actions counts just the open ones.
  incident.actions = TAVORO_TRY(
      list_safety_actions(books, SafetyQuery{.source_kind = "incident", .source_id = incident.id}));
  return incident;
}

// The one set of rules for staff reports, corrections and employees' own reports. It only reads,
// and it stops at the first failed rule, so the caller sees one message at a time. It does not
// look at permissions or at the incident's status; the saving methods do that themselves.
core::Status check_incident_input(BooksContext& books, const SafetyIncidentInput& input) {
  if (!safety_word_known(kIncidentKindWords, input.kind)) {
    return std::unexpected(core::invalid_input("Choose what happened"));
  }
  if (!safety_word_known(kIncidentSeverityWords, input.severity)) {
    return std::unexpected(core::invalid_input("Choose how serious it was"));
  }
  // Location and description are the two texts a report cannot do without. The injury, treatment
  // and witness texts below have a length limit only and may be empty.
  TAVORO_TRY(
      check_required_text(input.location, kIncidentLocationMaxBytes, "Say where it happened"));
  TAVORO_TRY(
      check_required_text(input.description, kIncidentTextMaxBytes, "Describe what happened"));
  for (const std::string* text : {&input.injury, &input.treatment, &input.witnesses}) {
    TAVORO_TRY(check_text_limit(*text, kIncidentTextMaxBytes));
  }
  if (input.occurred_time && !incident_time_of_day(*input.occurred_time)) {
    return std::unexpected(core::invalid_input("Enter the time as HH:MM"));
  }
  if (input.person_name) TAVORO_TRY(check_text_limit(*input.person_name, kIncidentPersonMaxBytes));
  if (input.days_lost > kIncidentMaxDaysLost) {
    return std::unexpected(core::invalid_input("Days lost is at most 366"));
  }
  // The incident date is checked before it is compared with today and with the notice dates, since
  // those text comparisons mean something only for a well-formed date.
  TAVORO_TRY(check_hr_date_room(input.occurred_on));
  const std::string today = TAVORO_TRY(books_today(books));
  // Today is the day in the books. An incident of today passes, one dated tomorrow is refused.
  if (input.occurred_on > today) {
    return std::unexpected(core::invalid_input("Report incidents that have happened"));
  }
  TAVORO_TRY(check_incident_notice_dates(input.occurred_on, input.authority_notified_on,
                                         input.insurer_notified_on));
  // The employee hurt was at work for the business that day.
  if (input.employee_id) {
    // The incident date is given as both the start and the end, so the question is about that
    // single day. A person known only by a typed name skips this check, which leaves room for
    // visitors and others who are not on the employee list.
    TAVORO_TRY(check_employee_write_days(books, *input.employee_id, input.occurred_on,
                                         input.occurred_on, kNotEmployedOnDate));
  }
  return {};
}

// Reports a new incident when the input has no id and corrects an existing one when it has. The
// lookup, the status test and the write share one transaction. The two paths treat health texts
// differently for someone without the grant: a new report containing them is refused, a correction
// ignores them.
core::Result<SafetyIncident> save_safety_incident(BooksContext& books,
                                                  const SafetyIncidentInput& input) {
  return write_transaction_returning<SafetyIncident>(
      books, [&](BooksContext& inner) -> core::Result<SafetyIncident> {
        TAVORO_TRY(check_incident_input(inner, input));
        const bool health_held = hr_permission_held(inner, kHealthGrant);
        if (!input.id) {
          // Text of blanks only does not count as health data, so a form sent with empty fields
          // still goes through. Refusing, rather than dropping the text, tells the reporter that
          // the details were not recorded.
          if (!health_held && !(safety_blank(input.injury) && safety_blank(input.treatment))) {
            return std::unexpected(
                core::hr_forbidden("Injury and treatment details are health data. Ask someone "
                                   "with access to health details to add them."));
          }
          const std::string id = TAVORO_TRY(insert_incident(inner, input, std::nullopt));
          TAVORO_TRY(write_audit_log(inner, kAuditHrSafetyIncidentReported, incident_detail(id)));
          return get_safety_incident(inner, id);
        }
        // Only the columns needed for the decision are read, straight from the table. The staff
        // reader would not do here, because it may already have emptied the injury and treatment
        // that have to be preserved.
        const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
            inner.connection, "SELECT status,injury,treatment FROM safety_incidents WHERE id=?",
            {SqlValue(*input.id)}));
        if (!row) return std::unexpected(core::not_found(kIncidentNotFound));
        const IncidentStatus status =
            TAVORO_TRY(row_word<IncidentStatus>(*row, "status", kIncidentStatusWords));
        if (status == IncidentStatus::Closed) {
          return std::unexpected(core::invalid_input(kIncidentClosed));
        }
        // A copy is changed, not the caller's input. This also applies to someone who reported the
        // incident without holding the grant: they can read the health texts but a correction of
        // theirs leaves them unchanged.
        SafetyIncidentInput stored = input;
        // Without the health grant the health details stay as they were.
        if (!health_held) {
          stored.injury = TAVORO_TRY(row_string(*row, "injury"));
          stored.treatment = TAVORO_TRY(row_string(*row, "treatment"));
        }
        return write_incident_update(inner, *input.id, stored);
      });
}

// Records the investigation and moves the incident to investigating. It may be repeated while the
// incident is open, and each time the three texts are replaced as a whole. Empty texts are
// accepted here; only closing insists on findings.
core::Result<SafetyIncident> investigate_safety_incident(BooksContext& books,
                                                         const SafetyInvestigation& investigation) {
  return write_transaction_returning<SafetyIncident>(
      books, [&](BooksContext& inner) -> core::Result<SafetyIncident> {
        const SafetyIncident incident = TAVORO_TRY(open_incident(inner, investigation.id));
        TAVORO_TRY(check_text_limit(investigation.root_cause, kIncidentTextMaxBytes));
        TAVORO_TRY(check_text_limit(investigation.findings, kIncidentTextMaxBytes));
        TAVORO_TRY(check_text_limit(investigation.investigator, kIncidentInvestigatorMaxBytes));
        if (investigation.days_lost && *investigation.days_lost > kIncidentMaxDaysLost) {
          return std::unexpected(core::invalid_input("Days lost is at most 366"));
        }
        // The notices are measured against the stored incident date, since an investigation
        // carries no incident date of its own.
        TAVORO_TRY(check_incident_notice_dates(incident.input.occurred_on,
                                               investigation.authority_notified_on,
                                               investigation.insurer_notified_on));
        // Absent days lost keep the stored number, while a given 0 replaces it: with 5 stored, no
        // value leaves 5 and 0 gives 0. The two notice dates have no such fallback and are written
        // as given, so a caller must send back the ones to keep.
        const std::uint32_t days_lost = investigation.days_lost.value_or(incident.input.days_lost);
        TAVORO_TRY(sql_execute(
            inner.connection,
            "UPDATE safety_incidents SET root_cause=?,findings=?,investigator=?,days_lost=?,"
            "authority_notified_on=?,insurer_notified_on=?,status='investigating' WHERE id=?",
            {SqlValue(safety_trimmed(investigation.root_cause)),
             SqlValue(safety_trimmed(investigation.findings)),
             SqlValue(safety_trimmed(investigation.investigator)),
             SqlValue(static_cast<std::int64_t>(days_lost)),
             sql_optional_text(investigation.authority_notified_on),
             sql_optional_text(investigation.insurer_notified_on), SqlValue(incident.id)}));
        TAVORO_TRY(write_audit_log(inner, kAuditHrSafetyIncidentInvestigated,
                                   incident_detail(incident.id)));
        return get_safety_incident(inner, incident.id);
      });
}

// Closes an incident once it has written findings and no open actions. Both conditions are read
// inside the write transaction that sets the status, so they are judged on the state being closed.
core::Result<SafetyIncident> close_safety_incident(BooksContext& books, std::string_view id,
                                                   std::string_view note) {
  TAVORO_TRY(check_text_limit(note, kIncidentCloseNoteMaxBytes));
  return write_transaction_returning<SafetyIncident>(
      books, [&](BooksContext& inner) -> core::Result<SafetyIncident> {
        // Closed by the other writer a moment ago: closing again changes nothing.
        const SafetyIncident incident = TAVORO_TRY(get_safety_incident(inner, id));
        // The repeat is answered as a success with the existing record. It keeps the first closing
        // day and adds no second audit entry.
        if (incident.status == IncidentStatus::Closed) return incident;
        const SafetyIncident current = TAVORO_TRY(open_incident(inner, id));
        // Findings of blanks only count as missing. Root cause and investigator are not required.
        if (safety_blank(current.findings)) {
          return std::unexpected(
              core::invalid_input("Write down what the investigation found first"));
        }
        // The count covers actions with status 'open' that are tied to this incident, so finished
        // and cancelled ones do not hold up the closing.
        if (current.open_actions > 0) {
          return std::unexpected(core::invalid_input("Finish or cancel the open actions first"));
        }
        const std::string today = TAVORO_TRY(books_today(inner));
        TAVORO_TRY(sql_execute(inner.connection,
                               "UPDATE safety_incidents SET status='closed',closed_on=? WHERE id=?",
                               {SqlValue(today), SqlValue(current.id)}));
        TAVORO_TRY(
            write_audit_log(inner, kAuditHrSafetyIncidentClosed, incident_detail(current.id)));
        return get_safety_incident(inner, current.id);
      });
}

// ---- an employee's own reports -------------------------------------------------------

namespace {

// The employee's view reads only these seven columns. Injury, treatment, the person involved and
// the investigation never enter it, so no hiding step is needed for this record.
constexpr std::string_view kMyIncidentSelect =
    "SELECT id,occurred_on,kind,location,description,status,reported_on FROM safety_incidents ";

// The short counterpart of read_incident_row. It needs neither the books nor a permission check,
// and it applies the same word lists, so a bad stored kind or status is a storage error here as
// well.
core::Result<MyIncident> read_my_incident_row(const RowMap& row) {
  MyIncident incident;
  incident.id = TAVORO_TRY(row_string(row, "id"));
  incident.occurred_on = TAVORO_TRY(row_date(row, "occurred_on"));
  incident.kind = TAVORO_TRY(stored_incident_word(row, "kind", kIncidentKindWords));
  incident.location = TAVORO_TRY(row_string(row, "location"));
  incident.description = TAVORO_TRY(row_string(row, "description"));
  incident.status = TAVORO_TRY(row_word<IncidentStatus>(row, "status", kIncidentStatusWords));
  incident.reported_on = TAVORO_TRY(row_date(row, "reported_on"));
  return incident;
}

// An employee's report as staff would record it: an injury makes it first aid
// with the employee as the person involved; an injury text without the injured
// flag is dropped.
SafetyIncidentInput incident_of_report(std::string_view employee_id,
                                       const MyIncidentInput& report) {
  // What the employee's form does not supply, such as treatment, days lost and notice dates, stays
  // at the defaults of the input for staff to complete later.
  SafetyIncidentInput input;
  input.occurred_on = report.occurred_on;
  input.occurred_time = report.occurred_time;
  input.location = report.location;
  input.kind = report.kind;
  input.description = report.description;
  input.witnesses = report.witnesses;
  // The severity decides the officer's notice: "first_aid" with a notifiable kind brings the
  // seven-day warning, "none" brings no warning. Both words must stay in the severity list, or
  // check_incident_input would refuse every such report.
  input.severity = report.injured ? "first_aid" : "none";
  if (report.injured) {
    // Linking the employee also makes the input check ask whether they were employed that day. A
    // report without an injury names no person involved; its reporter is kept separately in
    // reporter_employee_id.
    input.employee_id = std::string(employee_id);
    input.injury = report.injury;
  }
  return input;
}

}  // namespace

// Selects on the reporter, not on the person hurt: an incident that staff recorded about this
// employee is not in the list. At most the 200 latest by incident date are returned.
core::Result<std::vector<MyIncident>> list_my_incidents(BooksContext& books,
                                                        std::string_view employee_id) {
  const std::vector<RowMap> rows = TAVORO_TRY(
      query_all_rows(books.connection,
                     std::string(kMyIncidentSelect) +
                         "WHERE reporter_employee_id=? ORDER BY occurred_on DESC,id LIMIT 200",
                     {SqlValue(std::string(employee_id))}));
  return safety_records_of(rows, read_my_incident_row);
}

// Stores an employee's own report through the same check and insert as a staff report. The health
// grant is not asked for, so the employee may describe their own injury. The employee id comes
// from the caller and is used both as reporter and, with an injury, as the person involved.
core::Result<MyIncident> report_my_incident(BooksContext& books, std::string_view employee_id,
                                            const MyIncidentInput& report) {
  TAVORO_TRY(feature_enabled(books, "safety"));
  const SafetyIncidentInput input = incident_of_report(employee_id, report);
  return write_transaction_returning<MyIncident>(
      books, [&](BooksContext& inner) -> core::Result<MyIncident> {
        TAVORO_TRY(check_incident_input(inner, input));
        const std::string id = TAVORO_TRY(insert_incident(inner, input, std::string(employee_id)));
        // The extra fromMe mark tells this entry apart from a staff report, which is logged under
        // the same action.
        TAVORO_TRY(write_audit_log(inner, kAuditHrSafetyIncidentReported,
                                   core::Json{{"fromMe", true}, {"incidentId", id}}));
        // Read back by its own id: however many later reports the employee has, the
        // answer is the report just stored.
        const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
            inner.connection,
            std::string(kMyIncidentSelect) + "WHERE id=? AND reporter_employee_id=?",
            {SqlValue(id), SqlValue(std::string(employee_id))}));
        // The row was inserted in this same transaction, so its absence is a storage fault and not
        // a not-found answer for the employee.
        if (!row) return std::unexpected(core::storage_error());
        return read_my_incident_row(*row);
      });
}

}  // namespace tavoro::db
