/*
 * Exposes the employment change commands: each body reads its first JSON argument into a typed
 * input, calls the function that does the work and returns the resulting event as JSON.
 * recordPayChange is a flatter way into the same path as recordEmployeeEvent, since it builds a
 * Pay event and both end in record_employee_change. The bodies settle the shape of the input,
 * while the rules on dates, pay and approvals are applied behind those calls.
 */
#include "db/hr/changes/changes_bindings.hpp"

#include <nlohmann/json.hpp>
#include <optional>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/hr/changes/employee_change.hpp"
#include "db/payroll/items/pay_items.hpp"

namespace tavoro::db {
namespace {

using Args = std::span<const core::Json>;

// A dated change of basic pay and the whole list of recurring items after it, and
// whether overtime is paid from then when that is said.
struct PayChangeInput {
  std::string employee_id{};
  std::string effective_date{};
  core::Amount basic_pay = 0;
  std::vector<PayrollItem> recurring_items{};
  std::string note{};
  // Unset is not the same as false: an unset value is left out of the event data, so the earlier
  // setting stands.
  std::optional<bool> overtime_eligible{};
};

constexpr auto record_fields(core::RecordTag<PayChangeInput>) {
  using R = PayChangeInput;
  return core::list_fields(
      core::member<&R::employee_id, core::as_text>("employeeId"),
      core::member<&R::effective_date, core::as_date>("effectiveDate"),
      core::member<&R::basic_pay, core::as_amount>("basicPay"),
      core::member<&R::recurring_items, core::as_list<payroll_item_from_json>>("recurringItems"),
      core::member<&R::note, core::as_text>("note"),
      core::member<&R::overtime_eligible, core::as_bool>("overtimeEligible"));
}

struct ReverseInput {
  std::string id{};
  std::string note{};
};

constexpr auto record_fields(core::RecordTag<ReverseInput>) {
  using R = ReverseInput;
  return core::list_fields(core::member<&R::id, core::as_text>("id"),
                           core::member<&R::note, core::as_text>("note"));
}

core::Result<core::Json> record_event_body(BooksContext& books, std::string_view, Args args) {
  const core::Json& argument = argument_at(args, 0);
  // Runs ahead of the parse, so its refusal is the one returned when both would fail.
  TAVORO_TRY(core::check_command_input(argument));
  auto input = read_employee_event_input(argument);
  if (!input) return std::unexpected(core::fields_error());
  const EmployeeEvent event = TAVORO_TRY(record_employee_change(books, *input));
  return employee_event_to_json(event);
}

core::Result<core::Json> record_pay_change_body(BooksContext& books, std::string_view, Args args) {
  const auto pay = TAVORO_TRY(core::read_checked_record<PayChangeInput>(argument_at(args, 0)));
  // The typed items go back to JSON because EmployeeEventInput carries raw data, which
  // record_change parses again. The list is sent even when empty, so an empty list is stated and
  // not taken as unchanged.
  core::Json items = core::Json::array();
  for (const PayrollItem& item : pay.recurring_items) items.push_back(payroll_item_to_json(item));
  core::Json data = core::Json::object();
  data["basicPay"] = pay.basic_pay;
  data["recurringItems"] = std::move(items);
  if (pay.overtime_eligible) data["overtimeEligible"] = *pay.overtime_eligible;
  const EmployeeEventInput input{.employee_id = pay.employee_id,
                                 .kind = EventKind::Pay,
                                 .effective_date = pay.effective_date,
                                 .data = std::move(data),
                                 .note = pay.note};
  const EmployeeEvent event = TAVORO_TRY(record_employee_change(books, input));
  return employee_event_to_json(event);
}

core::Result<core::Json> reverse_event_body(BooksContext& books, std::string_view, Args args) {
  const auto input = TAVORO_TRY(core::read_checked_record<ReverseInput>(argument_at(args, 0)));
  // The event returned is the new reversal row, not the one it cancels.
  const EmployeeEvent reversal = TAVORO_TRY(reverse_employee_event(books, input.id, input.note));
  return employee_event_to_json(reversal);
}

}  // namespace

BindingTable hr_changes_bindings() {
  register_employee_change_approval_hook();
  // Static storage lets a table that points into this array stay valid after the return.
  static constexpr MethodBinding kBindings[] = {
      {"recordEmployeeEvent", record_event_body},
      {"recordPayChange", record_pay_change_body},
      {"reverseEmployeeEvent", reverse_event_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
