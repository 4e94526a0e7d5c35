/*
 * Tidies an employee record in place and refuses it at the first broken rule. check_hr_details
 * works on the record alone, while check_payroll_details also reads the books, to look up the
 * accounts of recurring items. In both, optional texts are trimmed before the rules that read
 * them, so those rules see what will be stored and a blank counts as absent. Fields that are only
 * measured, such as family names and the permit number, stay as typed.
 */
#include "db/hr/employees/employee_checks.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/text_util.hpp"
#include "db/books/chart/account.hpp"
#include "db/hr_links/date_room.hpp"
#include "db/payroll/items/pay_items.hpp"

namespace tavoro::db {
namespace {

constexpr std::size_t kTextBytes = 256;
// Counted in code points, not bytes: thirty é take 60 bytes and still pass.
constexpr std::size_t kMaxStaffNumberCharacters = 30;
constexpr std::size_t kMaxNextOfKin = 10;
constexpr std::size_t kMaxDependants = 30;
constexpr std::size_t kMaxRecurringItems = 100;
constexpr std::size_t kMaxCustomFields = 64;

core::Status refuse(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// Trimmed; blank becomes absent; then at most 256 bytes.
core::Status tidy_text(std::optional<std::string>& text) {
  text = trim_optional_text(text);
  if (text) TAVORO_TRY(check_text_limit(*text, kTextBytes));
  return {};
}

// next_code_point moves position on, even past a byte it can't decode, which is skipped here; the
// space in "a\xff b" is therefore still found. Unicode spaces count too, not just ASCII ones.
bool holds_white_space(std::string_view text) {
  std::size_t position = 0;
  while (position < text.size()) {
    const std::optional<char32_t> code_point = core::next_code_point(text, position);
    if (code_point && core::is_unicode_white_space(*code_point)) return true;
  }
  return false;
}

// An absent word passes. A present one must match exactly, capitals included: "housed" passes,
// "Housed" does not.
bool one_of(const std::optional<std::string>& word, std::initializer_list<std::string_view> words) {
  return !word || std::ranges::find(words, *word) != words.end();
}

bool payroll_email_usable(std::string_view email) {
  const std::size_t at = email.find('@');
  if (at == std::string_view::npos || at == 0 ||
      email.find('@', at + 1) != std::string_view::npos) {
    return false;
  }
  const std::string_view domain = email.substr(at + 1);
  return domain.find('.') != std::string_view::npos && !domain.starts_with('.') &&
         !domain.ends_with('.') && !holds_white_space(email);
}

core::Status check_family(const EmployeeInput& record) {
  // Sizes are checked before the lists are walked; exactly 10 next of kin and 30 dependants pass.
  if ((record.next_of_kin && record.next_of_kin->size() > kMaxNextOfKin) ||
      (record.dependants && record.dependants->size() > kMaxDependants)) {
    return refuse("Too many next of kin or dependants");
  }
  for (const RelatedPerson& person : record.next_of_kin.value_or(std::vector<RelatedPerson>{})) {
    TAVORO_TRY(check_text_limit(person.name, kTextBytes));
    TAVORO_TRY(check_text_limit(person.relationship, 64));
    TAVORO_TRY(check_text_limit(person.phone, 32));
  }
  for (const Dependant& dependant : record.dependants.value_or(std::vector<Dependant>{})) {
    TAVORO_TRY(check_text_limit(dependant.name, kTextBytes));
    TAVORO_TRY(check_text_limit(dependant.relationship, 64));
    for (const std::string& scheme : dependant.beneficiary_for) {
      if (!one_of(scheme, {"medical", "group_life", "nssf_nominee"})) {
        return refuse("Choose medical, group life or NSSF nominee for beneficiaries");
      }
    }
  }
  return {};
}

// Every date the record holds, in the calendar's room: the start and its
// spell's later dates are worked out from, and a permit's or a disability
// certificate's expiry may lie past the service but not past the calendar.
core::Status check_record_dates(const EmployeeInput& record) {
  TAVORO_TRY(check_hr_date_room(record.start_date));
  // Pairs each optional date with the text handed on for its refusal, so one loop serves them all.
  // The pointers refer into the record and copy no date.
  const std::pair<const std::optional<std::string>*, std::string_view> dates[] = {
      {&record.end_date, "Choose a last day"},
      {&record.date_of_birth, "Choose a date of birth"},
      {&record.continuous_service_from, "Choose a continuous service date"},
      {&record.probation_end, "Choose a probation end date"},
      {&record.contract_end, "Choose a contract end date"},
      {&record.disability_expiry, "Choose a disability certificate expiry date"},
  };
  for (const auto& [date, lead] : dates) TAVORO_TRY(check_optional_hr_date_room(*date, lead));
  if (record.work_permit) {
    TAVORO_TRY(check_hr_date_room(record.work_permit->expires_on, "Choose a permit expiry date"));
  }
  for (const Dependant& dependant : record.dependants.value_or(std::vector<Dependant>{})) {
    TAVORO_TRY(check_hr_date_room(dependant.date_of_birth, "Choose a date of birth"));
  }
  return {};
}

core::Status check_payment_texts(const PayrollPaymentMethod& method) {
  // Cash holds no text to measure, so it falls through to success.
  if (const auto* mpesa = std::get_if<MpesaPayment>(&method)) {
    return check_text_limit(mpesa->number, 32);
  }
  if (const auto* bank = std::get_if<BankPayment>(&method)) {
    TAVORO_TRY(check_text_limit(bank->bank, 128));
    TAVORO_TRY(check_text_limit(bank->branch, 128));
    TAVORO_TRY(check_text_limit(bank->account, 64));
    if (bank->account_name) TAVORO_TRY(check_text_limit(*bank->account_name, kTextBytes));
  }
  return {};
}

core::Status check_recurring_item(BooksContext& books, const PayrollItem& item) {
  TAVORO_TRY(check_pay_item(item.definition));
  // The amount is worked out only for its refusal, as with a rate of -5, and the figure is
  // dropped.
  TAVORO_TRY(payroll_item_amount(item));
  // An item may name no account; one that does needs an account of this book that isn't archived.
  if (item.definition.account_id)
    TAVORO_TRY(get_active_account(books, *item.definition.account_id));
  return {};
}

}  // namespace

bool hr_email_usable(std::string_view email) {
  return email.find('@') != std::string_view::npos && !holds_white_space(email);
}

core::Status check_hr_details(EmployeeInput& record) {
  // Pointers, so that tidy_text writes back into the record. This comes first: " housed " must be
  // trimmed before it is compared, and a blank e-mail must be absent before it is judged.
  for (std::optional<std::string>* text :
       {&record.staff_number, &record.sex, &record.marital_status, &record.nationality,
        &record.education_level, &record.personal_phone, &record.personal_email, &record.work_email,
        &record.work_phone, &record.address, &record.housing, &record.usual_place_of_work,
        &record.occupation_code, &record.wage_area, &record.birthday_on_home, &record.manager_id}) {
    TAVORO_TRY(tidy_text(*text));
  }
  if (record.staff_number &&
      core::code_point_count(*record.staff_number) > kMaxStaffNumberCharacters) {
    return refuse("Staff numbers can be at most 30 characters");
  }
  for (const std::optional<std::string>* email : {&record.personal_email, &record.work_email}) {
    if (*email && !hr_email_usable(**email)) return refuse("Enter a valid email address");
  }
  if (!one_of(record.housing, {"housed", "allowance", "consolidated"})) {
    return refuse("Choose housed, allowance or consolidated for housing");
  }
  if (!one_of(record.birthday_on_home, {"off", "day_month", "ask"})) {
    return refuse("Choose off, day and month, or ask for birthdays on Home");
  }
  // Dates compare as text, which matches calendar order for YYYY-MM-DD. A birth on the start date
  // is refused too.
  if (record.date_of_birth && !(*record.date_of_birth < record.start_date)) {
    return refuse("Date of birth must be before the start date");
  }
  // Up to seven entries from 1 to 7, in any order. Repeats pass, as in 6, 7, 7, and so does an
  // empty list; eight valid entries fail on their number alone.
  if (record.work_pattern && (record.work_pattern->size() > 7 ||
                              std::ranges::any_of(*record.work_pattern, [](std::uint8_t day) {
                                return day < 1 || day > 7;
                              }))) {
    return refuse("Rest days are weekday numbers from 1 (Monday) to 7 (Sunday)");
  }
  if (record.weekly_hours && (*record.weekly_hours < 1 || *record.weekly_hours > 168)) {
    return refuse("Weekly hours must be from 1 to 168");
  }
  if (record.retirement_age && (*record.retirement_age < 40 || *record.retirement_age > 80)) {
    return refuse("Retirement age must be from 40 to 80");
  }
  TAVORO_TRY(check_family(record));
  TAVORO_TRY(check_record_dates(record));
  if (record.work_permit) {
    // A blank number is refused, but the text isn't trimmed: " WP-1 " is stored with its spaces.
    TAVORO_TRY(check_required_text(record.work_permit->number, 64, "Enter the work permit number"));
    TAVORO_TRY(check_text_limit(record.work_permit->permit_class, 32));
  }
  return {};
}

core::Status check_payroll_details(BooksContext& books, EmployeeInput& record) {
  // Unlike the optional texts, the name can't become absent, so a name of spaces is left empty by
  // the trim and refused below.
  record.name = std::string(trim_white_space(record.name));
  TAVORO_TRY(check_text_limit(record.name, kTextBytes));
  if (record.name.empty()) return refuse("Enter the employee's name");
  if (record.basic_pay < 0) return refuse("Enter a non-negative amount");
  for (std::optional<std::string>* text :
       {&record.surname, &record.other_names, &record.kra_pin, &record.identity_number,
        &record.nssf_number, &record.sha_number, &record.phone, &record.email, &record.job_title}) {
    TAVORO_TRY(tidy_text(*text));
  }
  // Runs after the trim: " a123456789b " is stored as "A123456789B".
  if (record.kra_pin) record.kra_pin = core::to_ascii_upper(*record.kra_pin);
  if (record.email && !payroll_email_usable(*record.email)) {
    return refuse("Enter a valid email address");
  }
  // A last day makes the record inactive, whatever the date and whatever `active` said before. A
  // last day equal to the start passes.
  if (record.end_date) {
    if (*record.end_date < record.start_date) {
      return refuse("End date must be on or after the start date");
    }
    record.active = false;
  }
  TAVORO_TRY(check_payment_texts(record.payment_method));
  // Exactly 100 items and 64 fields pass. Counting first keeps oversized lists out of the loops
  // below, where each item may need an account lookup.
  if (record.recurring_items.size() > kMaxRecurringItems ||
      record.custom_fields.size() > kMaxCustomFields) {
    return refuse("Too many recurring items or custom fields");
  }
  for (const auto& [key, value] : record.custom_fields) {
    TAVORO_TRY(check_required_text(key, 128, "Enter a custom field name"));
    TAVORO_TRY(check_text_limit(value, 1024));
  }
  for (const PayrollItem& item : record.recurring_items) {
    TAVORO_TRY(check_recurring_item(books, item));
  }
  return {};
}

}  // namespace tavoro::db
