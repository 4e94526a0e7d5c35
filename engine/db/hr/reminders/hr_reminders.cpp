/*
 * Gathers the HR reminders that are due on a given day or within the next 90, for the whole
 * company or for one employee. The entry at the end checks permission, fills a ReminderRun with
 * the day, the horizon and the company's settings, and passes it to helpers that each append to
 * its list. People in service come first, then the employer's own records, training certificates
 * and leave. Some helpers test the horizon themselves and others just append, so the entry filters
 * the whole list once more and then sorts it. A failure in any step ends the call with that error
 * and no partial list.
 */
#include "db/hr/reminders/hr_reminders.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "core/schedule.hpp"
#include "db/base/store.hpp"
#include "db/books/company/company.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/hr/documents/employee_documents.hpp"
#include "db/hr/events/employee_state.hpp"
#include "db/hr/reminders/reminder_day.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/hr_links/settings.hpp"

namespace tavoro::db {
namespace {

// This limits the day a reminder falls due, not the expiry behind it. On 2024-03-01 the horizon is
// 2024-05-30; a document is reminded 90 days ahead, so one expiring in August 2024 can already be
// listed.
constexpr std::int64_t kHorizonDays = 90;

// The columns of one contract version that the reminders need. Probation months and the issue time
// are optional because their columns may be empty.
struct ContractVersion {
  std::string status;
  std::string start_date;
  std::optional<std::int64_t> probation_months;
  bool acknowledged = false;
  std::optional<std::string> issued_at;
};

// What every reminder of one call shares.
struct ReminderRun {
  // Dates here are YYYY-MM-DD text, so comparing them as text also orders them by time.
  std::string as_of;
  std::string horizon;
  bool kenyan = false;
  bool sees_sensitive = false;
  std::uint32_t retirement_age = 0;
  std::vector<HrReminder> list;

  // Appends without looking at the horizon. A caller may skip the check, because the final filter
  // in hr_reminders drops what is due too late.
  void add(std::string code, const std::optional<std::string>& employee_id, std::string due_on,
           std::string text, std::optional<std::string> law = std::nullopt) {
    list.push_back(HrReminder{.code = std::move(code),
                              .employee_id = employee_id,
                              .due_on = std::move(due_on),
                              .text = std::move(text),
                              .law = std::move(law)});
  }
  // Has no lower bound: a reminder whose day has passed still counts, so overdue matters stay
  // listed.
  bool within(std::string_view day) const { return core::text_le(day, horizon); }
};

// Returns the versions oldest first. probation_end relies on that order when it walks them
// backwards to find the newest.
core::Result<std::vector<ContractVersion>> contract_versions(BooksContext& books,
                                                             const std::string& employee_id) {
  std::vector<ContractVersion> versions;
  const std::vector<RowMap> rows = TAVORO_TRY(
      query_all_rows(books.connection,
                     "SELECT status,start_date,probation_months,employee_ack_at,issued_at FROM "
                     "employee_contracts WHERE employee_id=? ORDER BY version",
                     {SqlValue(employee_id)}));
  for (const RowMap& row : rows) {
    ContractVersion version;
    const std::string_view status = TAVORO_TRY(row_str(row, "status"));
    version.status = std::string(status);
    const std::string_view start_date = TAVORO_TRY(row_str(row, "start_date"));
    version.start_date = std::string(start_date);
    const auto months = row.find("probation_months");
    // A missing or NULL column leaves the months unset, which probation_end treats like 0: that
    // version says nothing about probation.
    if (months != row.end() && std::holds_alternative<std::int64_t>(months->second)) {
      version.probation_months = std::get<std::int64_t>(months->second);
    }
    const std::optional<std::string> acknowledged = TAVORO_TRY(row_text(row, "employee_ack_at"));
    // The mere presence of a time counts as acknowledged; its value isn't read.
    version.acknowledged = acknowledged.has_value();
    version.issued_at = TAVORO_TRY(row_text(row, "issued_at"));
    versions.push_back(std::move(version));
  }
  return versions;
}

// A date already in the derived state wins. Otherwise the newest version with a positive number of
// months decides, so a later version without probation falls back to an older one. The months
// count from the start of the current spell: 3 months from 2024-01-15 end on 2024-04-15. No result
// means no probation to remind about.
core::Result<std::optional<std::string>> probation_end(
    const DerivedState& state, const std::vector<ContractVersion>& versions) {
  if (state.probation_end) return state.probation_end;
  for (auto version = versions.rbegin(); version != versions.rend(); ++version) {
    if (version->probation_months && *version->probation_months > 0) {
      std::string end =
          TAVORO_TRY(core::add_schedule_months(state.view.spell_start, *version->probation_months));
      return end;
    }
  }
  return std::nullopt;
}

core::Status contract_reminders(ReminderRun& run, const EmployeeWithState& person,
                                const std::vector<ContractVersion>& versions) {
  const std::string& id = person.employee.id;
  const std::string& name = person.employee.data.name;
  const std::string& spell_start = person.state.view.spell_start;
  // A superseded version counts as signed. The start date must not lie before this spell, so a
  // contract from an earlier period of employment doesn't satisfy a rehired person's.
  const bool signed_this_spell = std::ranges::any_of(versions, [&](const ContractVersion& v) {
    return (v.status == "signed" || v.status == "superseded") && v.start_date >= spell_start;
  });
  if (!signed_this_spell && run.kenyan) {
    std::string due = TAVORO_TRY(core::add_schedule_months(spell_start, 2));
    run.add("contract_unsigned", id, std::move(due),
            name +
                " has no signed contract. Written particulars are due within 2 months of "
                "starting.",
            "Employment Act s.10");
  }
  // Each issued or signed version still lacking an acknowledgement gets its own reminder, so one
  // person can have several. Other statuses, superseded among them, are passed over.
  for (const ContractVersion& version : versions) {
    if ((version.status != "issued" && version.status != "signed") || version.acknowledged) {
      continue;
    }
    // Falls back to today when the issue time is absent or doesn't begin with a valid date. With
    // "2024-02-10T08:00:00Z" the first ten characters give 2024-02-10.
    std::string due = run.as_of;
    if (version.issued_at && version.issued_at->size() >= 10) {
      if (auto issued = core::parse_iso_date(version.issued_at->substr(0, 10))) due = *issued;
    }
    run.add("contract_ack_pending", id, std::move(due),
            name + " hasn't acknowledged their contract.");
  }
  const std::optional<std::string>& contract_end = person.state.view.job.contract_end;
  // A contract that has already ended is left out. One ending on 2024-07-15 is reminded from
  // 2024-05-16, 60 days before.
  if (contract_end && *contract_end >= run.as_of) {
    std::string remind = TAVORO_TRY(core::add_days(*contract_end, -60));
    if (run.within(remind)) {
      run.add("contract_ending", id, std::move(remind),
              name + "'s contract ends on " + *contract_end + ": renew or plan the exit.");
    }
  }
  return {};
}

// Covers stored documents and the work permit, which is kept on the employee record itself. Both
// are reminded 90 days before they expire and stay listed after it.
core::Status document_reminders(BooksContext& books, ReminderRun& run,
                                const EmployeeWithState& person) {
  const std::string& id = person.employee.id;
  const std::string& name = person.employee.data.name;
  const std::vector<EmployeeDocument> documents = TAVORO_TRY(list_employee_documents(books, id));
  for (const EmployeeDocument& document : documents) {
    if (document.archived || !document.input.expires_on) continue;
    const std::string& expiry = *document.input.expires_on;
    std::string remind = TAVORO_TRY(core::add_days(expiry, -90));
    if (!run.within(remind)) continue;
    // Without hr.sensitive the reminder still appears, with the person and the date, but the title
    // of a document outside the general class is replaced by "A document".
    const bool shown = document.input.field_class == FieldClass::General || run.sees_sensitive;
    run.add("document_expiring", id, std::move(remind),
            (shown ? document.input.title : std::string("A document")) + " for " + name +
                " expires on " + expiry + ".");
  }
  if (const std::optional<WorkPermit>& permit = person.employee.data.work_permit) {
    std::string remind = TAVORO_TRY(core::add_days(permit->expires_on, -90));
    if (run.within(remind)) {
      run.add("work_permit_expiring", id, std::move(remind),
              name + "'s work permit expires on " + permit->expires_on + ".",
              run.kenyan ? std::optional<std::string>("Kenya Citizenship and Immigration Act 2011")
                         : std::nullopt);
    }
  }
  return {};
}

core::Status retirement_reminder(ReminderRun& run, const EmployeeWithState& person) {
  const EmployeeInput& record = person.employee.data;
  if (!record.date_of_birth) return {};
  // An age on the employee's own record overrides the company setting.
  const std::uint32_t age = record.retirement_age.value_or(run.retirement_age);
  // Widened to 64 bits before multiplying, as the month count is. Born on 1964-08-10 with an age
  // of 60, the person retires on 2024-08-10 and is reminded from 2024-02-10.
  const std::string retires =
      TAVORO_TRY(core::add_schedule_months(*record.date_of_birth, std::int64_t{age} * 12));
  std::string remind = TAVORO_TRY(core::add_schedule_months(retires, -6));
  // Once the retirement day has passed the reminder stops, unlike the expiry reminders above.
  if (run.within(remind) && retires >= run.as_of) {
    run.add(
        "retirement_due", person.employee.id, std::move(remind),
        record.name + " reaches retirement age " + std::to_string(age) + " on " + retires + ".");
  }
  return {};
}

// Loads the contract versions once and shares them between the probation and contract checks.
core::Status employee_reminders(BooksContext& books, ReminderRun& run,
                                const EmployeeWithState& person) {
  const DerivedState& state = person.state;
  const std::vector<ContractVersion> versions =
      TAVORO_TRY(contract_versions(books, person.employee.id));
  const std::optional<std::string> probation = TAVORO_TRY(probation_end(state, versions));
  // An end date before the current spell belongs to earlier employment and is ignored. An
  // unconfirmed probation that has run out stays listed until it is confirmed.
  if (probation && !state.probation_confirmed && *probation >= state.view.spell_start) {
    std::string due = TAVORO_TRY(core::add_days(*probation, -30));
    run.add("probation_ending", person.employee.id, std::move(due),
            person.employee.data.name + "'s probation ends on " + *probation +
                ": confirm, extend or end it.",
            run.kenyan ? std::optional<std::string>("Employment Act s.42") : std::nullopt);
  }
  TAVORO_TRY(contract_reminders(run, person, versions));
  TAVORO_TRY(document_reminders(books, run, person));
  TAVORO_TRY(retirement_reminder(run, person));
  return {};
}

struct EmployerKind {
  std::string_view kind;
  std::string_view missing_code;
  std::string_view expiring_code;
  std::string_view missing_text;
  std::string_view label;
  std::string_view law;
};

// Each row is one legal record every employer must hold, and kind must match the stored column
// exactly. Adding a row is enough to have it checked.
constexpr EmployerKind kEmployerKinds[] = {
    {"wiba", "wiba_missing", "wiba_expiring",
     "Record the WIBA work-injury cover. It is required from the first employee.", "WIBA cover",
     "WIBA s.7"},
    {"doshs_registration", "doshs_missing", "doshs_expiring", "Register the workplace with DOSHS.",
     "DOSHS registration", "OSHA 2007"},
};

core::Status employer_reminders(BooksContext& books, ReminderRun& run) {
  for (const EmployerKind& kind : kEmployerKinds) {
    // Expired records are left out of the query, so an employer holding nothing but expired ones
    // gets the "missing" reminder. A record with no expiry date counts as valid.
    const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
        books.connection,
        "SELECT expires_on FROM hr_compliance_records WHERE kind=? AND archived=0 AND "
        "(expires_on IS NULL OR expires_on>=?)",
        {SqlValue(std::string(kind.kind)), SqlValue(run.as_of)}));
    if (rows.empty()) {
      run.add(std::string(kind.missing_code), std::nullopt, run.as_of,
              std::string(kind.missing_text), std::string(kind.law));
      continue;
    }
    std::optional<std::string> latest;
    // Only the latest expiry matters. With records to 2024-04-01 and 2025-04-01, the renewal is in
    // place and the earlier date raises nothing. A date that doesn't parse is skipped here.
    for (const RowMap& row : rows) {
      const std::optional<std::string> expiry = TAVORO_TRY(row_text(row, "expires_on"));
      if (!expiry || !core::parse_iso_date(*expiry)) continue;
      if (!latest || *expiry > *latest) latest = expiry;
    }
    // The records found carry no usable date, so the cover exists but there is no day to remind
    // about.
    if (!latest) continue;
    std::string remind = TAVORO_TRY(core::add_days(*latest, -60));
    if (run.within(remind)) {
      run.add(std::string(kind.expiring_code), std::nullopt, std::move(remind),
              "The " + std::string(kind.label) + " record expires on " + *latest + ".",
              std::string(kind.law));
    }
  }
  return {};
}

core::Status training_reminders(BooksContext& books, ReminderRun& run, const HrQuery& query,
                                const std::map<std::string, bool, std::less<>>& exited) {
  const bool on = TAVORO_TRY(module_enabled(books, "training"));
  if (!on) return {};
  // Due days lie 60 days before expiry, so the limit on the expiry itself is the horizon plus 60:
  // 2024-07-29 for a horizon of 2024-05-30.
  const std::string horizon = TAVORO_TRY(core::add_days(run.horizon, 60));
  const std::vector<ReminderCertificate> certificates =
      TAVORO_TRY(list_training_certificates(books, query.employee_id));
  for (const ReminderCertificate& certificate : certificates) {
    if (certificate.superseded || !certificate.expires_on) continue;
    const std::string& expiry = *certificate.expires_on;
    if (!core::text_le(expiry, horizon)) continue;
    // Certificates of people who have left are dropped. A holder who isn't in the map is kept.
    const auto person = exited.find(certificate.employee_id);
    if (person != exited.end() && person->second) continue;
    std::string due = TAVORO_TRY(core::add_days(expiry, -60));
    run.add("training_expiring", certificate.employee_id, std::move(due),
            certificate.employee_name + "'s " + certificate.title + " certificate " +
                (expiry < run.as_of ? "expired" : "expires") + " on " + expiry + ".");
  }
  return {};
}

}  // namespace

core::Result<std::vector<HrReminder>> hr_reminders(BooksContext& books, const HrQuery& query) {
  // Comes before any reading, so a member without hr.view gets the refusal and nothing else.
  TAVORO_TRY(require_hr_permission(books, "hr.view"));
  ReminderRun run;
  run.as_of = TAVORO_TRY(reminder_day(books, query.as_at));
  run.horizon = TAVORO_TRY(core::add_days(run.as_of, kHorizonDays));
  const HrSettings settings = TAVORO_TRY(load_hr_settings(books));
  run.retirement_age = settings.retirement_age;
  const Company company = TAVORO_TRY(require_company(books));
  run.kenyan = company.pack_id == "ke";
  run.sees_sensitive = hr_permission_held(books, "hr.sensitive");

  const std::vector<EmployeeWithState> people = TAVORO_TRY(all_employees_as_of(books, run.as_of));
  std::uint32_t in_service = 0;
  std::map<std::string, bool, std::less<>> exited;
  for (const EmployeeWithState& person : people) {
    const bool gone = person.state.view.status == EmployeeStatus::Exited;
    // Recorded before leavers are skipped, because the training step needs to know who has left.
    exited.emplace(person.employee.id, gone);
    if (gone) continue;
    // Counts before the employee filter, so it reflects the whole company and not the person asked
    // for.
    ++in_service;
    if (query.employee_id && *query.employee_id != person.employee.id) continue;
    TAVORO_TRY(employee_reminders(books, run, person));
  }
  // Employer duties belong to no one person, so they are left out when one employee is asked for.
  // They also need the Kenyan pack and at least one person in service.
  if (!query.employee_id && run.kenyan && in_service > 0) {
    TAVORO_TRY(employer_reminders(books, run));
  }
  TAVORO_TRY(training_reminders(books, run, query, exited));
  std::vector<HrReminder> leave =
      TAVORO_TRY(hr_leave_reminders(books, query.employee_id, run.as_of));
  std::ranges::move(leave, std::back_inserter(run.list));

  // Catches what was added without a check, such as a probation reminder due far ahead.
  std::erase_if(run.list, [&](const HrReminder& reminder) { return !run.within(reminder.due_on); });
  // Sorts by due day, then by code. A stable sort keeps equal entries in the order they were
  // added, so the result doesn't shuffle between calls.
  std::ranges::stable_sort(run.list, [](const HrReminder& a, const HrReminder& b) {
    return std::tie(a.due_on, a.code) < std::tie(b.due_on, b.code);
  });
  // A member of a local isn't moved on return by itself, so without std::move the list would be
  // copied.
  return std::move(run.list);
}

}  // namespace tavoro::db
