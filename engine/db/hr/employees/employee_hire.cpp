/*
 * Hires a person from one input that joins an employee record with the terms of a first contract.
 * read_hire_input turns JSON into that input through the two field lists, and hire_employee then
 * checks rights and details, fills the record from the contract and hands it to
 * write_employee_hire inside one write transaction. Steps are chained with TAVORO_TRY, so the
 * first refusal ends the hire. Warnings are worked out after the write from the Kenyan pack's
 * limits, so they inform the caller and do not stop the hire. insert_hire_event and
 * check_new_person_rights also serve the plain employee save.
 */
#include "db/hr/employees/employee_hire.hpp"

#include <charconv>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "core/schedule.hpp"
#include "db/approvals/document_dims.hpp"
#include "db/base/audit.hpp"
#include "db/base/company_pack.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/checklists/checklists.hpp"
#include "db/hr/compliance/compliance_records.hpp"
#include "db/hr/employees/employee_checks.hpp"
#include "db/hr/employees/employee_store.hpp"
#include "db/hr/views/field_classes.hpp"
#include "db/hr_links/date_room.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll/payroll_reading.hpp"
#include "pack-ke/hr_pack.hpp"

namespace tavoro::db {
namespace {

// Who joined, and when, is what the directory shows everyone.
const AuditAction kAuditHrEmployeeHired{"hr.employee.hired", FieldClass::Directory};

constexpr std::string_view kChildLaw = "Employment Act s.56 to s.61";
constexpr std::int64_t kMaxProbationMonths = 12;

// Gives the payroll reader a form that takes just the value, so it can be a template argument in
// the field list of HireInput.
core::Result<EmployeeInput> as_employee(const core::Json& value) {
  return employee_from_json(value);
}

}  // namespace

// Pairs each JSON name with its member and reader. The probation months are read as a signed
// 64-bit number, so a negative or oversized count still reads and is refused later in
// hire_employee with a message about probation.
constexpr auto record_fields(core::RecordTag<HireContract>) {
  using R = HireContract;
  using core::member;
  return core::list_fields(
      member<&R::id, core::as_text>("id"), member<&R::employee_id, core::as_text>("employeeId"),
      member<&R::kind, read_contract_kind>("kind"),
      member<&R::start_date, core::as_date>("startDate"),
      member<&R::end_date, core::as_date>("endDate"),
      member<&R::probation_months, core::as_int<std::int64_t>>("probationMonths"),
      member<&R::notice_days, core::as_int<std::uint32_t>>("noticeDays"),
      member<&R::particulars, read_contract_particulars>("particulars"));
}

// The order here is part of the input format: the array form is matched by position, so [employee,
// contract] reads without a template id. A field added anywhere but at the end would shift the
// meaning of existing arrays.
constexpr auto record_fields(core::RecordTag<HireInput>) {
  using R = HireInput;
  using core::member;
  return core::list_fields(member<&R::employee, as_employee>("employee"),
                           member<&R::contract, core::as_record<HireContract>>("contract"),
                           member<&R::checklist_template_id, core::as_text>("checklistTemplateId"));
}

core::Result<HireInput> read_hire_input(const core::Json& value) {
  return payroll_detail::read_payroll_record<HireInput>(value, "HireInput");
}

// The employment type is converted to a contract kind here, which is the best the record alone can
// give. insert_hire_event replaces it with the kind its caller passes.
EventData hire_event_data(const EmployeeInput& record) {
  return EventData{.job_title = record.job_title,
                   .employment_type = contract_kind_of(record.employment_type),
                   .basic_pay = record.basic_pay,
                   .frequency = record.frequency,
                   .recurring_items = record.recurring_items,
                   .overtime_eligible = record.overtime_eligible,
                   .dims = record.dims,
                   .manager_id = record.manager_id,
                   .contract_end = record.contract_end,
                   .probation_end = record.probation_end};
}

// Zero doubles as the failure value, so a caller can't tell an unreadable part from a written
// zero. For "2012-06-15", bytes 5 to 7 hold "06" and give 6, while 8 to 11 runs past the ten bytes
// and gives 0.
std::int32_t date_part_number(std::string_view text, std::size_t first, std::size_t end) {
  if (first > end || end > text.size()) return 0;
  // A UTF-8 continuation byte has the bits 10 on top, so a position on one lies inside a
  // character. The end of the text is tested first because there is no byte to read there.
  const auto on_boundary = [&](std::size_t at) {
    return at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0U) != 0x80U;
  };
  if (!on_boundary(first) || !on_boundary(end)) return 0;
  std::int32_t number = 0;
  const char* begin = text.data() + first;
  const char* stop = text.data() + end;
  // Reading must use up the whole range: from_chars stops quietly at the first byte that is not a
  // digit, so comparing ptr with stop is what turns "1x" into 0 instead of 1. An empty range comes
  // back as an error and also gives 0.
  const auto [ptr, error] = std::from_chars(begin, stop, number);
  if (error != std::errc() || ptr != stop) return 0;
  return number;
}

namespace {

// Gives at most one warning, for the age in completed years on the start date rather than today.
// Without a birth date there is nothing to work out and no warning.
std::optional<HrWarning> age_warning(const EmployeeInput& record,
                                     const pack_ke::HireChecks& checks) {
  if (!record.date_of_birth) return std::nullopt;
  const std::string_view born = *record.date_of_birth;
  const std::string_view start = record.start_date;
  std::int64_t age = std::int64_t{date_part_number(start, 0, 4)} - date_part_number(born, 0, 4);
  const std::pair<std::int32_t, std::int32_t> start_day{date_part_number(start, 5, 7),
                                                        date_part_number(start, 8, 10)};
  const std::pair<std::int32_t, std::int32_t> birthday{date_part_number(born, 5, 7),
                                                       date_part_number(born, 8, 10)};
  // The year difference counts a birthday that may not have come yet. Born 2012-06-15 and starting
  // 2025-06-14 gives 13, but (6, 14) sorts before (6, 15), so the age is 12; a start one day later
  // keeps 13. Someone born on 29 February turns a year older on 1 March in a common year.
  if (start_day < birthday) --age;
  // The limits are tested from the lowest up and the first match returns, so the strictest warning
  // wins. The limits come from the pack while the texts spell out their ages, so the two have to
  // be changed together.
  if (age < checks.minimum_age) {
    return overridable_warning("hire_under_minimum_age",
                               "This person is under 13. Children under 13 must not be employed.",
                               kChildLaw);
  }
  if (age < checks.light_work_until_age) {
    return overridable_warning("hire_child_light_work",
                               "This person is under 16: light work only, no hazardous or night "
                               "work. Keep the s.61 register.",
                               kChildLaw);
  }
  if (age < checks.hazardous_work_minimum_age) {
    return overridable_warning(
        "hire_under_18",
        "This person is under 18: no hazardous or night work. Keep the s.61 register.", kChildLaw);
  }
  return std::nullopt;
}

// Compares whole words after trimming and lowering, so " Kenyan " matches but a longer phrase that
// merely contains the word does not.
bool kenyan(std::string_view nationality) {
  const std::string word = ascii_lower(trim_white_space(nationality));
  return word == "kenyan" || word == "kenya" || word == "ke" || word == "kenyan citizen";
}

// The keys a new record sets, for the rights check: pay and bank keys are
// asked about by the pay rule instead.
std::vector<std::string> set_keys_outside_pay(const EmployeeInput& record) {
  std::vector<std::string> keys;
  const core::Json written = employee_input_to_json(record);
  for (const auto& [key, value] : written.items()) {
    const FieldClass field_class = employee_field_class(key);
    // Null members were not set by the caller, so they need no right. Pay and bank keys are left
    // to carries_pay_details, which looks at their values, not just their presence.
    if (value.is_null() || field_class == FieldClass::Pay || field_class == FieldClass::Bank) {
      continue;
    }
    keys.push_back(key);
  }
  return keys;
}

}  // namespace

bool carries_pay_details(const EmployeeInput& record) {
  return record.basic_pay > 0 || !record.recurring_items.empty() ||
         !std::holds_alternative<CashPayment>(record.payment_method);
}

// Two separate questions, and both must pass. A record with zero basic pay, no recurring items and
// cash payment skips the payroll grant, yet its other keys still go through the class rights.
core::Status check_new_person_rights(const BooksContext& books, const EmployeeInput& record) {
  if (carries_pay_details(record)) TAVORO_TRY(require_hr_permission(books, kPayrollEditGrant));
  return check_field_change_rights(books, set_keys_outside_pay(record));
}

core::Result<std::vector<HrWarning>> kenyan_hire_warnings(BooksContext& books,
                                                          const EmployeeInput& record) {
  const pack_ke::HireChecks checks = pack_ke::ke_hr_pack().hire_checks;
  std::vector<HrWarning> warnings;
  if (auto age = age_warning(record, checks)) warnings.push_back(std::move(*age));
  // The permit warning needs a nationality that was given and is not Kenyan; one left out raises
  // nothing. Having a permit on the record is enough here, as its number and dates are not looked
  // at.
  if (checks.permit_for_non_citizens && record.nationality && !kenyan(*record.nationality) &&
      !record.work_permit) {
    warnings.push_back(overridable_warning(
        "hire_work_permit_missing",
        "No work permit is on file for a non-Kenyan national. A permit is needed before work "
        "starts.",
        "Kenya Citizenship and Immigration Act 2011"));
  }
  const bool covered =
      TAVORO_TRY(compliance_cover_held(books, "wiba", record.start_date, CoverStart::Ignored));
  if (!covered) {
    warnings.push_back(overridable_warning(
        "wiba_missing",
        "Record the WIBA work-injury cover. It is required from the first employee.", "WIBA s.7"));
  }
  return warnings;
}

core::Status insert_hire_event(BooksContext& books, std::string_view employee_id,
                               const EmployeeInput& record, ContractKind kind) {
  EventData data = hire_event_data(record);
  // The given kind overrides the one derived from the record, because the employment type is
  // coarser: a fixed_term contract is stored on the record as "contract", while the event keeps
  // fixed_term.
  data.employment_type = kind;
  const EmployeeEventInput hire{.employee_id = std::string(employee_id),
                                .kind = EventKind::Hire,
                                .effective_date = record.start_date,
                                .data = event_data_to_json(data),
                                .note = ""};
  TAVORO_TRY(insert_employee_event(books, hire));
  return {};
}

// Must run inside a write transaction, as hire_employee does, because a later step can refuse
// after the person and the event are already written, and the rollback is what removes them. The
// null passed to store_employee stands where a save passes the earlier data.
core::Status write_employee_hire(BooksContext& books, std::string_view employee_id,
                                 const EmployeeInput& record, const HireContract& contract,
                                 const std::optional<std::string>& checklist_template_id) {
  TAVORO_TRY(store_employee(books, employee_id, nullptr, record, true));
  TAVORO_TRY(insert_hire_event(books, employee_id, record, contract.kind));
  // A negative count the hire let past (its record names the probation end)
  // becomes a large one, which the contract check refuses.
  const ContractInput first{
      .employee_id = std::string(employee_id),
      .kind = contract.kind,
      .start_date = contract.start_date,
      .end_date = contract.end_date,
      .probation_months = contract.probation_months.transform(
          [](std::int64_t months) { return static_cast<std::uint32_t>(months); }),
      .notice_days = contract.notice_days,
      .particulars = contract.particulars};
  TAVORO_TRY(check_contract_input(books, first));
  TAVORO_TRY(start_hire_onboarding(books, employee_id, checklist_template_id, record.start_date));
  core::Json detail = core::Json::object();
  detail["employeeId"] = employee_id;
  TAVORO_TRY(write_audit_log(books, kAuditHrEmployeeHired, detail));
  return refresh_employee_record(books, employee_id);
}

core::Result<EmployeeProfile> hire_employee(BooksContext& books, HireInput input) {
  EmployeeInput& record = input.employee;
  const HireContract& contract = input.contract;
  // Tested before anything else, so someone already on file gets this message even when other
  // fields are wrong too.
  if (record.id) {
    return std::unexpected(core::invalid_input(
        "Hiring creates a new person. Use Record change for someone already here."));
  }
  TAVORO_TRY(check_new_person_rights(books, record));
  TAVORO_TRY(check_hr_details(record));
  TAVORO_TRY(check_payroll_details(books, record));
  TAVORO_TRY(check_hr_date_room(contract.start_date));
  record.dims = TAVORO_TRY(resolve_document_dimensions(books, record.dims));
  // A hire starts active with no last day, whatever the caller sent in these two members.
  record.active = true;
  record.end_date.reset();
  // Missing months and zero months both mean that no probation end is derived. Above 12 is refused
  // even when the record names its own probation end, whereas a negative count is refused here
  // just when the end would be computed from it.
  const std::int64_t months = contract.probation_months.value_or(0);
  const bool probation_from_contract = !record.probation_end && months != 0;
  if (months > kMaxProbationMonths || (probation_from_contract && months < 0)) {
    return std::unexpected(core::invalid_input("Probation is at most 12 months"));
  }
  if (probation_from_contract) {
    // Counted from the contract's start. Six months from 2025-08-31 gives 2026-02-28, the last day
    // of the shorter month.
    record.probation_end = TAVORO_TRY(core::add_schedule_months(contract.start_date, months));
  }
  // The contract decides the employment type over the record's own value, but its end date only
  // fills a contract end the record left open.
  record.employment_type = employment_type_of(contract.kind);
  if (!record.contract_end) record.contract_end = contract.end_date;
  const std::string id = TAVORO_TRY(new_id(books));
  // The id goes on the record before the write, so the stored data carries it as well as the key
  // it is stored under.
  record.id = id;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) {
    return write_employee_hire(ctx, id, record, contract, input.checklist_template_id);
  }));
  EmployeeProfile profile = TAVORO_TRY(employee_view(books, id));
  const std::optional<std::string> pack = TAVORO_TRY(company_pack_id(books));
  if (pack == "ke") {
    std::vector<HrWarning> hire_warnings = TAVORO_TRY(kenyan_hire_warnings(books, record));
    // Appended after the profile's own warnings, which keeps the order that callers see.
    for (HrWarning& warning : hire_warnings) profile.warnings.push_back(std::move(warning));
  }
  return profile;
}

}  // namespace tavoro::db
