/*
 * Turns one stored employee into a profile that suits the caller. employee_view loads the row,
 * derives the state on the date and lays that state over a copy of the record. It then sends each
 * JSON member of the copy through mask_field, unless the caller is the employee or the member is
 * blank. Login, invitation and warnings are added afterwards, each behind its own check.
 * employee_profile_to_json turns the result into the reply and makes no further access decisions,
 * so whatever must stay unseen has to be masked or left out before then.
 */
#include "db/hr/views/employee_profile.hpp"

#include <nlohmann/json.hpp>

#include <variant>

#include "core/result.hpp"
#include "db/base/text_util.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/logins/employee_logins.hpp"
#include "db/hr/views/field_classes.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {
namespace {

// Indexed by the numeric value of MaskKind, so the order must follow the enum: Value 0, Partial 1,
// Hidden 2.
constexpr std::string_view kMaskKindWords[] = {"value", "partial", "hidden"};

Masked shown(const core::Json& value) {
  return Masked{.kind = MaskKind::Value, .value = value};
}

Masked hidden() {
  return Masked{.kind = MaskKind::Hidden, .value = nullptr};
}

// Null or a string of white space counts as blank; 0, false and empty arrays do not. A blank
// member is shown whatever its class, so a missing KRA PIN reads as a null value, not as hidden.
bool blank(const core::Json& value) {
  return value.is_null() ||
         (value.is_string() && trim_white_space(value.get_ref<const std::string&>()).empty());
}

// Chooses by the typed method, not by the JSON. The masked number replaces the whole object, so
// the bank, branch and account name drop out as well. A method that is neither M-Pesa nor bank,
// such as cash, is returned whole.
Masked masked_payment(const PayrollPaymentMethod& method, const core::Json& value) {
  if (const auto* mpesa = std::get_if<MpesaPayment>(&method)) return partly_masked(mpesa->number);
  if (const auto* bank = std::get_if<BankPayment>(&method)) return partly_masked(bank->account);
  return shown(value);
}

// How one member of the record on the date reaches this caller.
Masked mask_field(const BooksContext& books, std::string_view key, const core::Json& value,
                  const EmployeeInput& record) {
  const FieldClass field_class = employee_field_class(key);
  switch (field_class) {
    case FieldClass::Directory:
      return shown(value);
    case FieldClass::Personal:
      if (hr_permission_held(books, kHrViewGrant)) return shown(value);
      // Without the view grant the two phones still give their last characters, while the other
      // personal keys are hidden. The string test has to come first, because get_ref throws on a
      // value of another type.
      if ((key == "personalPhone" || key == "phone") && value.is_string()) {
        return partly_masked(value.get_ref<const std::string&>());
      }
      return hidden();
    // No grant opens this class here, not even the one field_class_view_permission names for it.
    // The employee's own view never reaches this switch.
    case FieldClass::Identity:
      return hidden();
    case FieldClass::Bank:
      if (!hr_permission_held(books, kPayrollViewGrant)) return hidden();
      return masked_payment(record.payment_method, value);
    case FieldClass::SensitivePersonal:
    case FieldClass::Health:
    case FieldClass::Pay:
    case FieldClass::Cases:
    case FieldClass::General:
      break;
  }
  // The remaining classes follow the shared table, and a class without a grant is shown.
  const std::optional<std::string_view> grant = field_class_view_permission(field_class);
  return !grant || hr_permission_held(books, *grant) ? shown(value) : hidden();
}

}  // namespace

core::Json masked_to_json(const Masked& masked) {
  core::Json json = core::Json::object();
  json["kind"] = kMaskKindWords[static_cast<std::size_t>(masked.kind)];
  // A hidden member has no "value" key at all, which sets it apart from a blank one, sent as kind
  // "value" with its null or blank text.
  if (masked.kind != MaskKind::Hidden) json["value"] = masked.value;
  return json;
}

Masked partly_masked(std::string_view text) {
  const std::optional<std::string> masked = mask_optional_text(std::string(text));
  // If masking yields no text, the kind stays Partial with an empty string.
  return Masked{.kind = MaskKind::Partial, .value = masked.value_or("")};
}

core::Result<EmployeeProfile> employee_view(BooksContext& books, std::string_view employee_id,
                                            const std::optional<std::string>& date) {
  const StoredEmployee employee = TAVORO_TRY(load_employee(books, employee_id));
  std::string as_of;
  if (date) {
    as_of = *date;
  } else {
    as_of = TAVORO_TRY(books_today(books));
  }
  // True only for a signed-in member whose id is the one linked to the record. Without a session
  // actor it is false, so the device owner goes through mask_field like other callers.
  const bool own =
      books.session_actor && employee.user_id && books.session_actor->id == *employee.user_id;
  const bool show_pay = own || hr_permission_held(books, kPayrollViewGrant);
  const DerivedState state = TAVORO_TRY(employee_state_on(books, employee, as_of, show_pay));
  // Works on a copy: the fields describe the date, while employee.data keeps the stored record for
  // the warnings below.
  EmployeeInput on_date = employee.data;
  copy_state_into_record(state, on_date);
  const core::Json record = employee_input_to_json(on_date);
  if (!record.is_object()) return std::unexpected(core::storage_error());

  EmployeeProfile profile;
  profile.directory = directory_employee_row(employee, state);
  profile.state = state.view;
  std::vector<std::string> keys;
  for (const auto& member : record.items()) keys.push_back(member.key());
  std::ranges::sort(keys);
  for (const std::string& key : keys) {
    const core::Json& value = record[key];
    profile.fields.emplace_back(
        key, own || blank(value) ? shown(value) : mask_field(books, key, value, on_date));
  }
  // A withheld login and an employee with no login both leave this empty, and both reach the reply
  // as null.
  if (own || hr_permission_held(books, kHrViewGrant)) profile.user_id = employee.user_id;
  // Looked up only while no login is linked.
  if (!employee.user_id && hr_permission_held(books, kTeamManageGrant)) {
    profile.invited_email = TAVORO_TRY(pending_invitation_email(books, employee.id));
  }
  if (own || hr_permission_held(books, kHrSensitiveGrant)) {
    for (const std::string& text : statutory_id_warnings(employee.data)) {
      profile.warnings.push_back(overridable_warning("missing_statutory_number", text));
    }
  }
  return profile;
}

core::Json employee_profile_to_json(const EmployeeProfile& profile) {
  core::Json fields = core::Json::object();
  for (const auto& [key, masked] : profile.fields) fields[key] = masked_to_json(masked);
  core::Json warnings = core::Json::array();
  for (const HrWarning& warning : profile.warnings) warnings.push_back(hr_warning_to_json(warning));
  core::Json json = core::Json::object();
  json["directory"] = directory_employee_to_json(profile.directory);
  json["state"] = employee_state_view_to_json(profile.state);
  json["fields"] = std::move(fields);
  json["userId"] = profile.user_id ? core::Json(*profile.user_id) : core::Json(nullptr);
  json["invitedEmail"] =
      profile.invited_email ? core::Json(*profile.invited_email) : core::Json(nullptr);
  json["warnings"] = std::move(warnings);
  return json;
}

}  // namespace tavoro::db
