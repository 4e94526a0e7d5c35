// The employee's record shared by HR (which writes it) and payroll (which reads
// it): the EmployeeInput document in the data_json column of `employees`, its
// nested records and word sets, how it is read from stored text or a JSON value
// and written back; the Employee wrapper payroll lists and a stored line keeps;
// and the statutory-number warnings.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/store.hpp"
#include "db/payroll/items/pay_items.hpp"

namespace tavoro::db {

enum class EmploymentType : std::uint8_t { Permanent, Contract, Casual };
inline constexpr std::array<std::string_view, 3> kEmploymentTypeWords{"permanent", "contract",
                                                                      "casual"};

enum class PayFrequency : std::uint8_t { Monthly, Weekly, Daily, AdHoc };
inline constexpr std::array<std::string_view, 4> kPayFrequencyWords{"monthly", "weekly", "daily",
                                                                    "adHoc"};

enum class PayrollRunKind : std::uint8_t { Regular, OneOff };
inline constexpr std::array<std::string_view, 2> kPayrollRunKindWords{"regular", "oneOff"};

struct CashPayment {
  bool operator==(const CashPayment&) const = default;
};
struct MpesaPayment {
  std::string number{};
  bool operator==(const MpesaPayment&) const = default;
};
struct BankPayment {
  std::string bank{};
  std::string branch{};
  std::string account{};
  std::optional<std::string> account_name{};
  bool operator==(const BankPayment&) const = default;
};
using PayrollPaymentMethod = std::variant<CashPayment, MpesaPayment, BankPayment>;

struct RelatedPerson {
  std::string name{};
  std::string relationship{};
  std::string phone{};
  bool operator==(const RelatedPerson&) const = default;
};

struct Dependant {
  std::string name{};
  std::string relationship{};
  std::string date_of_birth{};
  std::vector<std::string> beneficiary_for{};
  bool operator==(const Dependant&) const = default;
};

struct WorkPermit {
  std::string number{};
  std::string permit_class{};
  std::string expires_on{};
  bool operator==(const WorkPermit&) const = default;
};

// The 52 members in stored order.
struct EmployeeInput {
  std::optional<std::string> manager_id{};
  std::optional<std::string> staff_number{};
  std::optional<std::string> date_of_birth{};
  std::optional<std::string> sex{};
  std::optional<std::string> marital_status{};
  std::optional<std::string> nationality{};
  std::optional<std::string> education_level{};
  std::optional<std::string> personal_phone{};
  std::optional<std::string> personal_email{};
  std::optional<std::string> work_email{};
  std::optional<std::string> work_phone{};
  std::optional<bool> work_phone_in_directory{};
  std::optional<std::string> address{};
  std::optional<std::vector<RelatedPerson>> next_of_kin{};
  std::optional<std::vector<Dependant>> dependants{};
  std::optional<std::string> housing{};
  std::optional<std::uint32_t> weekly_hours{};
  std::optional<std::vector<std::uint8_t>> work_pattern{};
  std::optional<std::string> usual_place_of_work{};
  std::optional<std::string> continuous_service_from{};
  std::optional<bool> overtime_eligible{};
  std::optional<std::string> birthday_on_home{};
  std::optional<std::string> occupation_code{};
  std::optional<std::string> wage_area{};
  std::optional<WorkPermit> work_permit{};
  std::optional<std::string> probation_end{};
  std::optional<std::string> contract_end{};
  std::optional<std::uint32_t> retirement_age{};
  core::Dims dims{};
  std::optional<std::string> id{};
  std::string name{};
  std::optional<std::string> surname{};
  std::optional<std::string> other_names{};
  std::optional<std::string> kra_pin{};
  std::optional<std::string> identity_number{};
  std::optional<std::string> nssf_number{};
  std::optional<std::string> sha_number{};
  std::optional<std::string> phone{};
  std::optional<std::string> email{};
  PayrollPaymentMethod payment_method{};
  EmploymentType employment_type = EmploymentType::Permanent;
  PayFrequency frequency = PayFrequency::Monthly;
  std::string start_date{};
  std::optional<std::string> end_date{};
  std::optional<std::string> job_title{};
  bool resident = true;
  bool disability_exemption = false;
  std::optional<std::string> disability_expiry{};
  core::Amount basic_pay = 0;
  std::vector<PayrollItem> recurring_items{};
  std::map<std::string, std::string> custom_fields{};
  bool active = true;

  bool operator==(const EmployeeInput&) const = default;
};

// What the claim, its approval and the pay line that pays it say of overtime
// worked by someone not marked as eligible for it.
inline std::string overtime_not_eligible_text(std::string_view name) {
  return std::string(name) + " is not marked as eligible for overtime.";
}

// What payroll lists and a stored pay line keeps of its employee.
struct Employee {
  std::string id{};
  EmployeeInput data{};
  std::vector<std::string> warnings{};
  // The record's start is a rehire's: a regular run shares the period from
  // it, where a first hire's whole period is paid. Read, never stored.
  bool rehired = false;

  bool operator==(const Employee&) const = default;
};

// One `employees` row as loaded: the row's id, the record, the linked user.
struct StoredEmployee {
  std::string id{};
  EmployeeInput data{};
  std::optional<std::string> user_id{};
};

// Read from a JSON object (the 52 keys, unknown ones refused) or an array of the
// 52 values in order. A failure is INVALID_INPUT naming the member.
core::Result<EmployeeInput> employee_from_json(const core::Json& value);
// The same from stored text, a key given twice refused. The text is read
// straight into the record (read_employee_input_direct) and, when that cannot
// answer, parsed into its value and read from it, which words each refusal.
core::Result<EmployeeInput> read_employee_input_text(std::string_view text);
// The record read straight from an object's text, as the value's reader would
// read it; nothing when the text needs the long way (a refusal, an unusual form).
std::optional<EmployeeInput> read_employee_input_direct(std::string_view text);
// A record's dims: an object of the optional record ids branch, department
// and project (or an array of the three); another member or value is refused.
core::Result<core::Dims> read_dims(const core::Json& value);

// The stored form: members 1 to 28 only when present, dims always, 30 to 52
// always (absent ones as null).
core::Json employee_input_to_json(const EmployeeInput& input);

// An Employee as a line stores it; reading skips unknown members.
core::Json employee_to_json(const Employee& employee);
core::Result<Employee> employee_record_from_json(const core::Json& value);

// The record of a row's data_json column: a missing or non-text column is the
// store's STORAGE_ERROR; a document that does not read is INVALID_DATABASE.
core::Result<EmployeeInput> read_employee_data_column(const RowMap& row);

// "Missing KRA PIN", "Missing NSSF number", "Missing SHA number" for absent or
// blank numbers, then "Check KRA PIN; the format is unusual." for a present PIN
// that is not P or A, nine digits and an upper-case letter.
std::vector<std::string> statutory_id_warnings(const EmployeeInput& input);

// A word as a JSON string or as {"word": null}; another type or word fails.
core::Result<PayFrequency> deserialize_pay_frequency(const core::Json& value);
core::Result<PayrollRunKind> deserialize_run_kind(const core::Json& value);
core::Json serialize_pay_frequency(PayFrequency frequency);

}  // namespace tavoro::db
