/*
 * Gathers what a certificate of service says about one exit, writing nothing.
 * read_certificate_input turns the JSON argument into a checked record, and certificate_of_service
 * takes that record, checks permissions, and loads the exit, whose employee and last day drive the
 * reads that follow. The helpers work out the jobs held, the employer's address and whether a
 * certificate is required, all over the same span from the start of continuous service to the last
 * day. A read that fails ends the call with its error, so no half-filled certificate comes out.
 * serialize_certificate_data gives the result its JSON form.
 */
#include <nlohmann/json.hpp>

#include <set>
#include <string>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "db/base/store.hpp"
#include "db/books/company/business_profile.hpp"
#include "db/books/company/company.hpp"
#include "db/hr/events/employee_events.hpp"
#include "db/hr/exits/certificate/certificate.hpp"
#include "db/hr_links/effective_pack.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {

// Pairs each member with its JSON name and the reader that checks its type. An argument without
// includeWages is refused, although the struct has a default for it.
constexpr auto record_fields(core::RecordTag<CertificateInput>) {
  using R = CertificateInput;
  using core::member;
  return core::fields(member<&R::exit_id, core::as_text>("exitId"),
                      member<&R::include_wages, core::as_bool>("includeWages"));
}

namespace {

constexpr std::string_view kNotRequired = "Not required (s.51(1))";

// A missing key, a null and a value of another type all come back as empty text, so a caller
// cannot tell them apart.
std::string text_member(const core::Json& object, std::string_view key) {
  if (!object.is_object()) return "";
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

// The job titles from the start of continuous service, each closed the day
// before the next one begins; reversed job events never happened.
core::Result<std::vector<CertificateJob>> jobs_held(BooksContext& books,
                                                    std::string_view employee_id,
                                                    std::string first_title,
                                                    const std::string& start,
                                                    const std::string& last_day) {
  const std::vector<EmployeeEvent> events = TAVORO_TRY(employee_events_of(books, employee_id));
  // The reversed ids are gathered in a pass of their own, so that a job event is already known to
  // be undone when the second pass meets it, wherever its reversal stands in the list.
  std::set<std::string, std::less<>> reversed;
  for (const EmployeeEvent& event : events) {
    if (event.reverses_id) reversed.insert(*event.reverses_id);
  }
  // The first job covers the whole service, and each later title cuts the one before it short. The
  // list is therefore never empty in the loop, and back() can be used.
  std::vector<CertificateJob> jobs{
      {.title = std::move(first_title), .from = start, .to = last_day}};
  // Closing the last job at each new title relies on the events coming in date order, which
  // employee_events_of gives.
  for (const EmployeeEvent& event : events) {
    const std::string& date = event.input.effective_date;
    // Both ends of the service count: a title given on the first or on the last day is still
    // listed, one dated outside the span is not.
    if (event.input.kind != EventKind::Job || reversed.contains(event.id) ||
        !core::text_le(start, date) || !core::text_le(date, last_day)) {
      continue;
    }
    const core::Json& data = event.input.data;
    const auto title = data.is_object() ? data.find("jobTitle") : data.end();
    // A job event may change the employment type alone and carry no title; the job then simply
    // goes on.
    if (!data.is_object() || title == data.end() || !title->is_string()) continue;
    // The same title given again does not split a job in two: a cashier made cashier on 10 January
    // stays one line.
    if (title->get<std::string>() == jobs.back().title) continue;
    // A supervisor from 2025-01-15 closes the cashier's line at 2025-01-14, so no day falls in two
    // jobs.
    jobs.back().to = TAVORO_TRY(core::add_days(date, -1));
    jobs.push_back({.title = title->get<std::string>(), .from = date, .to = last_day});
  }
  // A title replaced on the very day it began ends the day before it starts, for example from 10
  // January to 9 January, and is dropped here.
  std::erase_if(jobs, [](const CertificateJob& job) { return !core::text_le(job.from, job.to); });
  return jobs;
}

// The business profile's address comes first. Without one, the newest contract version of this
// employee that was issued, signed or superseded supplies it, and failing that the address is
// empty, not an error.
core::Result<std::string> employer_postal_address(BooksContext& books,
                                                  std::string_view employee_id) {
  const BusinessProfile profile = TAVORO_TRY(get_business_profile(books));
  if (profile.address && !profile.address->empty()) return *profile.address;
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT particulars_json FROM employee_contracts WHERE employee_id=? AND status IN "
      "('issued','signed','superseded') ORDER BY version DESC LIMIT 1",
      {std::string(employee_id)}));
  if (!row) return std::string{};
  const std::string text = TAVORO_TRY(row_string(*row, "particulars_json"));
  const core::Json particulars = core::parse_json(text);
  // Stored particulars that do not parse are reported as a storage error and not passed off as a
  // missing address.
  if (particulars.is_discarded()) return std::unexpected(core::storage_error());
  return text_member(particulars, "employerPostalAddress");
}

struct CertificateRequirement {
  bool required = false;
  std::optional<std::string> note{};
};

// The pack's minimum service, in weeks, counted with both end days.
core::Result<CertificateRequirement> certificate_requirement(BooksContext& books,
                                                             const std::string& start,
                                                             const std::string& last_day) {
  const pack_ke::HrPack pack = TAVORO_TRY(effective_hr_pack(books));
  const auto rule = std::ranges::find(pack.defaults, std::string_view("certificate_minimum_weeks"),
                                      &pack_ke::HrDefault::key);
  // A pack without the rule, or with a value that is not a whole number of zero or more, asks for
  // no certificate and gives no note. The note is kept for service measured as too short.
  if (rule == pack.defaults.end()) return CertificateRequirement{};
  const core::Json& weeks = rule->value;
  if (!weeks.is_number_integer() ||
      (!weeks.is_number_unsigned() && weeks.get<std::int64_t>() < 0)) {
    return CertificateRequirement{};
  }
  const core::Result<std::int64_t> days = core::days_between(start, last_day);
  const core::Wide needed = core::Wide{7} * weeks.get<std::uint64_t>();
  // The difference leaves out one of the end days, hence the 1. With four weeks needed, 1 to 28
  // January is 27 + 1 = 28 days against 7 * 4 = 28 and is enough; ending on 27 January gives 27
  // and is not.
  if (days && core::Wide{*days} + 1 >= needed) return CertificateRequirement{.required = true};
  return CertificateRequirement{.required = false, .note = std::string(kNotRequired)};
}

}  // namespace

core::Result<CertificateInput> read_certificate_input(const core::Json& argument) {
  return core::read_checked_record<CertificateInput>(argument);
}

core::Result<CertificateData> certificate_of_service(BooksContext& books,
                                                     const CertificateInput& input) {
  TAVORO_TRY(require_hr_permission(books, "hr.view"));
  if (input.include_wages) TAVORO_TRY(require_hr_permission(books, "payroll.view"));
  const Exit exit = TAVORO_TRY(load_exit(books, input.exit_id));
  const std::string& employee_id = exit.input.employee_id;
  const std::string& last_day = exit.input.last_day;
  const StoredEmployee employee = TAVORO_TRY(load_employee(books, employee_id));
  const PayEmployeeAsOf at_exit = TAVORO_TRY(pay_employee_as_of(books, employee_id, last_day));
  // Continuous service may have its own start date; when the state holds none, the current spell's
  // start stands in.
  const std::string start = at_exit.record.continuous_service_from.value_or(at_exit.spell_start);
  // A second reading, at the start of the spell, gives the title the job list opens with. The
  // title at exit would put the last job's name on the first line.
  const PayEmployeeAsOf at_spell =
      TAVORO_TRY(pay_employee_as_of(books, employee_id, at_exit.spell_start));

  CertificateData data;
  data.jobs = TAVORO_TRY(
      jobs_held(books, employee_id, at_spell.record.job_title.value_or(""), start, last_day));
  data.employer_postal_address = TAVORO_TRY(employer_postal_address(books, employee_id));
  const CertificateRequirement requirement =
      TAVORO_TRY(certificate_requirement(books, start, last_day));
  const Company company = TAVORO_TRY(require_company(books));
  data.employer_name = company.name;
  data.employee_name = employee.data.name;
  data.start_date = start;
  data.usual_place_of_work = at_exit.record.usual_place_of_work.value_or("");
  data.end_date = last_day;
  // The wages are the basic pay on the last day, without recurring items. Left unset, they come
  // out as null in the JSON and as no line at all in print.
  if (input.include_wages) data.wages = at_exit.record.basic_pay;
  data.required = requirement.required;
  data.note = requirement.note;
  return data;
}

core::Json serialize_certificate_data(const CertificateData& data) {
  core::Json jobs = core::Json::array();
  for (const CertificateJob& job : data.jobs) {
    jobs.push_back({{"title", job.title}, {"from", job.from}, {"to", job.to}});
  }
  core::Json out = core::Json::object();
  out["employerName"] = data.employer_name;
  out["employerPostalAddress"] = data.employer_postal_address;
  out["employeeName"] = data.employee_name;
  out["startDate"] = data.start_date;
  out["jobs"] = std::move(jobs);
  out["usualPlaceOfWork"] = data.usual_place_of_work;
  out["endDate"] = data.end_date;
  out["wages"] = data.wages ? core::Json(*data.wages) : core::Json(nullptr);
  out["required"] = data.required;
  out["note"] = data.note ? core::Json(*data.note) : core::Json(nullptr);
  return out;
}

}  // namespace tavoro::db
