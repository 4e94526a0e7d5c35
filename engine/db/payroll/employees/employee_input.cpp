/*
 * Turns an employee's stored JSON into an EmployeeInput and back, and derives the warnings about
 * its statutory numbers. Stored text is first tried straight into the record; when that gives
 * nothing it is parsed and passed to employee_from_json, whose answer or error then stands. Both
 * ways rest on the record_fields lists, which pair a member with its key and the reader that
 * checks its value. Writing does not use those lists: employee_input_to_json names the keys again,
 * so a member added, renamed or moved has to change in both places.
 */
#include "db/payroll/employees/employee_input.hpp"
#include "db/base/text_util.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "core/arg_record.hpp"
#include "core/identifier.hpp"
#include "core/record_text.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/payroll/payroll_reading.hpp"
#include "db/payroll/payroll_text.hpp"

namespace tavoro::db {
namespace {

// Go-between for read_dims: its member list runs the ids through as_identifier before they reach
// core::Dims. An id left out stays an empty optional.
struct DimsRecord {
  std::optional<std::string> branch;
  std::optional<std::string> department;
  std::optional<std::string> project;
};

// The order matters as well as the keys, because dims may also come as an array whose values are
// matched by position.
constexpr auto record_fields(core::RecordTag<DimsRecord>) {
  using R = DimsRecord;
  return core::list_fields(core::member<&R::branch, core::as_identifier>("branch"),
                           core::member<&R::department, core::as_identifier>("department"),
                           core::member<&R::project, core::as_identifier>("project"));
}

}  // namespace

// These lists stand outside the unnamed namespace, beside the types they describe. The key is the
// stored spelling and the member pointer says where the value goes, so renaming a C++ member
// leaves stored data readable while changing a key does not.
constexpr auto record_fields(core::RecordTag<RelatedPerson>) {
  using R = RelatedPerson;
  return core::list_fields(core::member<&R::name, core::as_text>("name"),
                           core::member<&R::relationship, core::as_text>("relationship"),
                           core::member<&R::phone, core::as_text>("phone"));
}

constexpr auto record_fields(core::RecordTag<Dependant>) {
  using R = Dependant;
  return core::list_fields(core::member<&R::name, core::as_text>("name"),
                           core::member<&R::relationship, core::as_text>("relationship"),
                           core::member<&R::date_of_birth, core::as_date>("dateOfBirth"),
                           core::member<&R::beneficiary_for, core::as_text_list>("beneficiaryFor"));
}

// The stored key is "class", a reserved word in C++, hence the member permit_class. A permit
// lacking any of the three is refused.
constexpr auto record_fields(core::RecordTag<WorkPermit>) {
  using R = WorkPermit;
  return core::list_fields(core::member<&R::number, core::as_text>("number"),
                           core::member<&R::permit_class, core::as_text>("class"),
                           core::member<&R::expires_on, core::as_date>("expiresOn"));
}

constexpr auto record_fields(core::RecordTag<MpesaPayment>) {
  return core::list_fields(core::member<&MpesaPayment::number, core::as_text>("number"));
}

// Only account_name is optional here: a bank payment without accountName reads, while the other
// three must be present. The kind is not listed because as_payment_method takes it out first.
constexpr auto record_fields(core::RecordTag<BankPayment>) {
  using R = BankPayment;
  return core::list_fields(core::member<&R::bank, core::as_text>("bank"),
                           core::member<&R::branch, core::as_text>("branch"),
                           core::member<&R::account, core::as_text>("account"),
                           core::member<&R::account_name, core::as_text>("accountName"));
}

namespace {

// The enumerators index kPaymentKindWords, so the two must keep the same order.
// payment_method_json writes these words as literals of its own, which have to match too.
enum class PaymentKind : std::uint8_t { Cash, Mpesa, Bank };
inline constexpr std::array<std::string_view, 3> kPaymentKindWords{"cash", "mpesa", "bank"};

core::Result<core::Dims> as_employee_dims(const core::Json& value) {
  return read_dims(value);
}

// The kind may stand anywhere among the members; a cash payment ignores the rest.
core::Result<PayrollPaymentMethod> as_payment_method(const core::Json& value) {
  // The value is split in two: the kind, which picks the record type, and the rest, which that
  // type's member list reads.
  core::Json kind_value;
  core::Json rest;
  if (value.is_object()) {
    const auto kind = value.find("kind");
    if (kind == value.end()) return std::unexpected(core::fields_error());
    kind_value = *kind;
    rest = value;
    // The kind has to go from the copy, since MpesaPayment and BankPayment do not list it and
    // would refuse it as an unknown member. Erasing from rest leaves the iterator into value
    // valid.
    rest.erase("kind");
  } else if (value.is_array() && !value.empty()) {
    kind_value = value.front();
    // In array form the kind comes first: ["mpesa", "07"] gives the kind "mpesa" and the rest
    // ["07"]. The emptiness test above is what makes front() and begin() + 1 valid.
    rest = core::Json(value.begin() + 1, value.end());
  } else {
    return std::unexpected(core::fields_error());
  }
  // get<std::string>() throws on a value of another type, so the type is tested before the word is
  // taken.
  if (!kind_value.is_string()) return std::unexpected(core::fields_error());
  const std::optional<PaymentKind> kind =
      core::parse_enum_word<PaymentKind>(kPaymentKindWords, kind_value.get<std::string>());
  if (!kind) return std::unexpected(core::fields_error());
  switch (*kind) {
    case PaymentKind::Cash:
      // Returns before rest is looked at, so {"kind": "cash", "number": "1"} reads as plain cash,
      // where the other two kinds refuse a member they do not know.
      return CashPayment{};
    case PaymentKind::Mpesa: {
      MpesaPayment mpesa = TAVORO_TRY(core::read_record<MpesaPayment>(rest));
      return mpesa;
    }
    // Bank leaves the switch and is read below it, which gives the function a return on every
    // path.
    case PaymentKind::Bank:
      break;
  }
  BankPayment bank = TAVORO_TRY(core::read_record<BankPayment>(rest));
  return bank;
}

// Like the other as_ readers, these are constants so that they can stand as template arguments in
// a member list. A word is matched with its case, and {"weekly": null} is accepted as well as
// "weekly".
inline constexpr auto as_employment_type = core::as_word<EmploymentType, kEmploymentTypeWords>;
inline constexpr auto as_pay_frequency = core::as_word<PayFrequency, kPayFrequencyWords>;
inline constexpr auto as_items = &payroll_items_from_json;

}  // namespace

// The order is the stored order and gives array input its meaning, so moving an entry changes what
// such input says. The 28 entries before dims put it at index 28, which kDimsPosition repeats.
// Members that are not std::optional must be given even where the struct has a default: a record
// without "active" is refused, not read as active. Only dims is marked Optional, so leaving it out
// yields empty dims.
constexpr auto record_fields(core::RecordTag<EmployeeInput>) {
  using R = EmployeeInput;
  using core::member;
  return core::list_fields(
      member<&R::manager_id, core::as_text>("managerId"),
      member<&R::staff_number, core::as_text>("staffNumber"),
      member<&R::date_of_birth, core::as_date>("dateOfBirth"),
      member<&R::sex, core::as_text>("sex"),
      member<&R::marital_status, core::as_text>("maritalStatus"),
      member<&R::nationality, core::as_text>("nationality"),
      member<&R::education_level, core::as_text>("educationLevel"),
      member<&R::personal_phone, core::as_text>("personalPhone"),
      member<&R::personal_email, core::as_text>("personalEmail"),
      member<&R::work_email, core::as_text>("workEmail"),
      member<&R::work_phone, core::as_text>("workPhone"),
      member<&R::work_phone_in_directory, core::as_bool>("workPhoneInDirectory"),
      member<&R::address, core::as_text>("address"),
      member<&R::next_of_kin, core::as_list<core::as_record<RelatedPerson>>>("nextOfKin"),
      member<&R::dependants, core::as_list<core::as_record<Dependant>>>("dependants"),
      member<&R::housing, core::as_text>("housing"),
      member<&R::weekly_hours, core::as_int<std::uint32_t>>("weeklyHours"),
      member<&R::work_pattern, core::as_list<core::as_int<std::uint8_t>>>("workPattern"),
      member<&R::usual_place_of_work, core::as_text>("usualPlaceOfWork"),
      member<&R::continuous_service_from, core::as_date>("continuousServiceFrom"),
      member<&R::overtime_eligible, core::as_bool>("overtimeEligible"),
      member<&R::birthday_on_home, core::as_text>("birthdayOnHome"),
      member<&R::occupation_code, core::as_text>("occupationCode"),
      member<&R::wage_area, core::as_text>("wageArea"),
      member<&R::work_permit, core::as_record<WorkPermit>>("workPermit"),
      member<&R::probation_end, core::as_date>("probationEnd"),
      member<&R::contract_end, core::as_date>("contractEnd"),
      member<&R::retirement_age, core::as_int<std::uint32_t>>("retirementAge"),
      member<&R::dims, as_employee_dims>("dims", core::Presence::Optional),
      member<&R::id, core::as_identifier>("id"), member<&R::name, core::as_text>("name"),
      member<&R::surname, core::as_text>("surname"),
      member<&R::other_names, core::as_text>("otherNames"),
      member<&R::kra_pin, core::as_text>("kraPin"),
      member<&R::identity_number, core::as_text>("identityNumber"),
      member<&R::nssf_number, core::as_text>("nssfNumber"),
      member<&R::sha_number, core::as_text>("shaNumber"), member<&R::phone, core::as_text>("phone"),
      member<&R::email, core::as_text>("email"),
      member<&R::payment_method, as_payment_method>("paymentMethod"),
      member<&R::employment_type, as_employment_type>("employmentType"),
      member<&R::frequency, as_pay_frequency>("frequency"),
      member<&R::start_date, core::as_date>("startDate"),
      member<&R::end_date, core::as_date>("endDate"),
      member<&R::job_title, core::as_text>("jobTitle"),
      member<&R::resident, core::as_bool>("resident"),
      member<&R::disability_exemption, core::as_bool>("disabilityExemption"),
      member<&R::disability_expiry, core::as_date>("disabilityExpiry"),
      member<&R::basic_pay, core::as_amount>("basicPay"),
      member<&R::recurring_items, as_items>("recurringItems"),
      member<&R::custom_fields, payroll_detail::as_text_map>("customFields"),
      member<&R::active, core::as_bool>("active"));
}

// The data member goes through employee_from_json, so its own checks on dims and length hold
// inside the wrapper too. The rehired flag is not listed and keeps its default of false after
// reading.
constexpr auto record_fields(core::RecordTag<Employee>) {
  using R = Employee;
  return core::fields(core::member<&R::id, core::as_identifier>("id"),
                      core::member<&R::data, &employee_from_json>("data"),
                      core::member<&R::warnings, core::as_text_list>("warnings"));
}

namespace {

// Zero-based index of dims in the member list of EmployeeInput. It must move with any member added
// or removed before dims, or the null check would look at the wrong value.
constexpr std::size_t kDimsPosition = 28;

// An absent text leaves no key at all, while a present but empty one is written as "".
void put_optional(core::Json& out, std::string_view key, const std::optional<std::string>& text) {
  if (text) out[std::string(key)] = *text;
}

// Writes the kind beside the payment's own members, the object form as_payment_method takes apart
// again. Cash is the last branch, so a further alternative in the variant would be written as cash
// until it has a branch of its own.
core::Json payment_method_json(const PayrollPaymentMethod& method) {
  core::Json out = core::Json::object();
  if (const auto* mpesa = std::get_if<MpesaPayment>(&method)) {
    out["kind"] = "mpesa";
    out["number"] = mpesa->number;
  } else if (const auto* bank = std::get_if<BankPayment>(&method)) {
    out["kind"] = "bank";
    out["bank"] = bank->bank;
    out["branch"] = bank->branch;
    out["account"] = bank->account;
    out["accountName"] = optional_text_json(bank->account_name);
  } else {
    out["kind"] = "cash";
  }
  return out;
}

bool is_upper_letter(char c) {
  return c >= 'A' && c <= 'Z';
}

// Judges the text exactly as given, without trimming: "P123456789Z" passes, " P123456789Z" has
// twelve characters and fails, and "a123456789Z" fails on its first letter.
bool kra_pin_well_formed(std::string_view pin) {
  // The length is tested first, which keeps the reads at 0 and 10, and the loop over 1 to 9,
  // inside the text.
  if (pin.size() != 11 || (pin[0] != 'P' && pin[0] != 'A') || !is_upper_letter(pin[10])) {
    return false;
  }
  for (std::size_t i = 1; i < 10; ++i) {
    if (!is_ascii_digit(pin[i])) return false;
  }
  return true;
}

// Shared by the frequency and the run kind. Words must list its entries in the order of Enum's
// enumerators, and set_name appears only in the messages.
template <class Enum, const auto& Words>
core::Result<Enum> word_member(const core::Json& value, std::string_view set_name) {
  // Nothing comes back for a value that holds no word at all, such as the number 3. That is
  // reported as a wrong type, apart from an unknown word.
  const std::optional<std::string_view> word = core::detail::enum_word_text(value);
  if (!word) {
    return std::unexpected(core::invalid_input("Invalid type for " + std::string(set_name)));
  }
  const std::optional<Enum> parsed = core::parse_enum_word<Enum>(Words, *word);
  if (parsed) return *parsed;
  std::string listed;
  // Builds the accepted words for the message from the table itself, so a new word shows up there
  // unasked. Run kinds give "`regular`, `oneOff`".
  for (const std::string_view one : Words) {
    if (!listed.empty()) listed += ", ";
    listed += "`" + std::string(one) + "`";
  }
  return std::unexpected(core::invalid_input("Unknown " + std::string(set_name) + " `" +
                                             std::string(*word) + "`, expected one of " + listed));
}

}  // namespace

// An empty id fails in as_identifier, so {"branch": ""} is an error, while {} gives dims with all
// three absent.
core::Result<core::Dims> read_dims(const core::Json& value) {
  const DimsRecord read = TAVORO_TRY(core::read_record<DimsRecord>(value));
  return core::Dims{.branch = read.branch, .department = read.department, .project = read.project};
}

core::Result<EmployeeInput> employee_from_json(const core::Json& value) {
  // A dims given as null is refused (missing reads as all absent), which the
  // member list alone cannot tell apart.
  const bool null_dims =
      (value.is_object() && value.contains("dims") && value["dims"].is_null()) ||
      (value.is_array() && value.size() > kDimsPosition && value[kDimsPosition].is_null());
  // The contains and size tests come first because the const operator[] must not be used with a
  // missing key or an index past the end. This check also precedes the length check, so a short
  // array with null at index 28 is told about dims.
  if (null_dims) return std::unexpected(core::invalid_input("Invalid value of `dims`"));
  // Array input must give all 52 values, with null standing for an absent optional one. The
  // number, its message and the member list have to change together.
  if (value.is_array() && value.size() != 52) {
    return std::unexpected(
        core::invalid_input("Invalid length, expected struct EmployeeInput with 52 elements"));
  }
  return payroll_detail::read_payroll_record<EmployeeInput>(value, "EmployeeInput");
}

std::optional<EmployeeInput> read_employee_input_direct(std::string_view text) {
  // Null dims is refused, absent dims is not: only the long way tells them apart.
  static constexpr std::array<std::string_view, 1> kNullRefused{"dims"};
  // A null dims makes this reader give up rather than answer, so the refusal is worded by
  // employee_from_json.
  return core::read_record_text<EmployeeInput>(text, kNullRefused);
}

core::Result<EmployeeInput> read_employee_input_text(std::string_view text) {
  if (std::optional<EmployeeInput> direct = read_employee_input_direct(text)) {
    // Dereferencing the optional gives an lvalue, so without the move the whole record would be
    // copied into the result.
    return std::move(*direct);
  }
  const core::Json value = TAVORO_TRY(payroll_detail::parse_stored_json(text));
  return employee_from_json(value);
}

// Keys are written in stored order, the order of the member list. Reading the output back gives an
// equal record.
core::Json employee_input_to_json(const EmployeeInput& input) {
  core::Json out = core::Json::object();
  put_optional(out, "managerId", input.manager_id);
  put_optional(out, "staffNumber", input.staff_number);
  put_optional(out, "dateOfBirth", input.date_of_birth);
  put_optional(out, "sex", input.sex);
  put_optional(out, "maritalStatus", input.marital_status);
  put_optional(out, "nationality", input.nationality);
  put_optional(out, "educationLevel", input.education_level);
  put_optional(out, "personalPhone", input.personal_phone);
  put_optional(out, "personalEmail", input.personal_email);
  put_optional(out, "workEmail", input.work_email);
  put_optional(out, "workPhone", input.work_phone);
  // Tests whether the flag is present, not its value, so a stored false is written as false and
  // does not turn into a missing key.
  if (input.work_phone_in_directory) out["workPhoneInDirectory"] = *input.work_phone_in_directory;
  put_optional(out, "address", input.address);
  // A list that is present but empty is written as [], which keeps it distinct from an absent one
  // when read back.
  if (input.next_of_kin) {
    core::Json list = core::Json::array();
    for (const RelatedPerson& one : *input.next_of_kin) {
      // The inner braces are pairs starting with a string, which makes the JSON library build an
      // object here rather than an array of arrays.
      list.push_back(
          {{"name", one.name}, {"relationship", one.relationship}, {"phone", one.phone}});
    }
    out["nextOfKin"] = std::move(list);
  }
  if (input.dependants) {
    core::Json list = core::Json::array();
    for (const Dependant& one : *input.dependants) {
      list.push_back({{"name", one.name},
                      {"relationship", one.relationship},
                      {"dateOfBirth", one.date_of_birth},
                      {"beneficiaryFor", one.beneficiary_for}});
    }
    out["dependants"] = std::move(list);
  }
  put_optional(out, "housing", input.housing);
  if (input.weekly_hours) out["weeklyHours"] = *input.weekly_hours;
  if (input.work_pattern) out["workPattern"] = *input.work_pattern;
  put_optional(out, "usualPlaceOfWork", input.usual_place_of_work);
  put_optional(out, "continuousServiceFrom", input.continuous_service_from);
  if (input.overtime_eligible) out["overtimeEligible"] = *input.overtime_eligible;
  put_optional(out, "birthdayOnHome", input.birthday_on_home);
  put_optional(out, "occupationCode", input.occupation_code);
  put_optional(out, "wageArea", input.wage_area);
  if (input.work_permit) {
    out["workPermit"] = {{"number", input.work_permit->number},
                         {"class", input.work_permit->permit_class},
                         {"expiresOn", input.work_permit->expires_on}};
  }
  put_optional(out, "probationEnd", input.probation_end);
  put_optional(out, "contractEnd", input.contract_end);
  if (input.retirement_age) out["retirementAge"] = *input.retirement_age;
  // From here on the keys are written whether or not there is a value, because most of these
  // members are required on reading.
  out["dims"] = core::serialize_dims(input.dims);
  out["id"] = optional_text_json(input.id);
  out["name"] = input.name;
  out["surname"] = optional_text_json(input.surname);
  out["otherNames"] = optional_text_json(input.other_names);
  out["kraPin"] = optional_text_json(input.kra_pin);
  out["identityNumber"] = optional_text_json(input.identity_number);
  out["nssfNumber"] = optional_text_json(input.nssf_number);
  out["shaNumber"] = optional_text_json(input.sha_number);
  out["phone"] = optional_text_json(input.phone);
  out["email"] = optional_text_json(input.email);
  out["paymentMethod"] = payment_method_json(input.payment_method);
  // The enum value is the index into the word table, so reordering either one alone would change
  // what stored records mean.
  out["employmentType"] = kEmploymentTypeWords[static_cast<std::size_t>(input.employment_type)];
  out["frequency"] = serialize_pay_frequency(input.frequency);
  out["startDate"] = input.start_date;
  out["endDate"] = optional_text_json(input.end_date);
  out["jobTitle"] = optional_text_json(input.job_title);
  out["resident"] = input.resident;
  out["disabilityExemption"] = input.disability_exemption;
  out["disabilityExpiry"] = optional_text_json(input.disability_expiry);
  out["basicPay"] = input.basic_pay;
  core::Json items = core::Json::array();
  for (const PayrollItem& item : input.recurring_items) items.push_back(payroll_item_to_json(item));
  out["recurringItems"] = std::move(items);
  // Starting from an empty object means a record without custom fields stores {} and not null. The
  // map yields its keys sorted, so b then a is stored as a then b.
  core::Json fields = core::Json::object();
  for (const auto& [key, text] : input.custom_fields) fields[key] = text;
  out["customFields"] = std::move(fields);
  out["active"] = input.active;
  return out;
}

// The rehired flag is left out, so it does not survive a round trip through a stored line.
core::Json employee_to_json(const Employee& employee) {
  core::Json out = core::Json::object();
  out["id"] = employee.id;
  out["data"] = employee_input_to_json(employee.data);
  out["warnings"] = employee.warnings;
  return out;
}

// Ignoring unknown members applies to the wrapper alone. An unknown key inside data is still
// refused, because employee_from_json reads that part.
core::Result<Employee> employee_record_from_json(const core::Json& value) {
  return payroll_detail::read_payroll_record<Employee>(value, "Employee",
                                                       core::UnknownMembers::Ignored);
}

core::Result<EmployeeInput> read_employee_data_column(const RowMap& row) {
  const std::string_view text = TAVORO_TRY(row_str(row, "data_json"));
  auto read = read_employee_input_text(text);
  // The reader's message, which names the member at fault, is dropped here and replaced by the
  // general database error. Failures of row_str pass through unchanged.
  if (!read) return std::unexpected(core::invalid_database());
  return std::move(*read);
}

std::vector<std::string> statutory_id_warnings(const EmployeeInput& input) {
  std::vector<std::string> warnings;
  // Holds pointers to the optionals so that nothing is copied. In the loop *value is the optional
  // and **value its text, which is only reached once the optional is known to be set.
  const std::pair<std::string_view, const std::optional<std::string>*> numbers[] = {
      {"KRA PIN", &input.kra_pin},
      {"NSSF number", &input.nssf_number},
      {"SHA number", &input.sha_number}};
  for (const auto& [label, value] : numbers) {
    if (!*value || core::trim_ascii_blanks(**value).empty()) {
      warnings.push_back("Missing " + std::string(label));
    }
  }
  // Runs for any PIN that is set, blank ones included: "  " gives both "Missing KRA PIN" and this
  // warning, while an absent PIN gives only the first.
  if (input.kra_pin && !kra_pin_well_formed(*input.kra_pin)) {
    warnings.emplace_back("Check KRA PIN; the format is unusual.");
  }
  return warnings;
}

core::Result<PayFrequency> deserialize_pay_frequency(const core::Json& value) {
  return word_member<PayFrequency, kPayFrequencyWords>(value, "frequency");
}

core::Result<PayrollRunKind> deserialize_run_kind(const core::Json& value) {
  return word_member<PayrollRunKind, kPayrollRunKindWords>(value, "run kind");
}

core::Json serialize_pay_frequency(PayFrequency frequency) {
  return core::Json(kPayFrequencyWords[static_cast<std::size_t>(frequency)]);
}

}  // namespace tavoro::db
