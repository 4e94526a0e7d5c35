/*
 * Exposes profile change requests as named methods that take and return JSON. Each body parses its
 * argument if it takes one, calls the matching database step and serializes the outcome.
 * TAVORO_TRY hands a failure straight back, so later steps don't run. The employee's own methods
 * get the employee id from linked_employee_id, while the list and the decision work without that
 * link.
 */
#include "db/hr/profile_requests/profile_requests_bindings.hpp"

#include <nlohmann/json.hpp>
#include <vector>

#include "core/result.hpp"
#include "db/hr/data_export/linked_employee.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/hr/profile_requests/profile_requests.hpp"

namespace tavoro::db {
namespace {

// Keeps the order of the vector it is given, and an empty vector gives an empty array rather than
// null.
core::Json requests_json(const std::vector<ProfileChangeRequest>& requests) {
  core::Json out = core::Json::array();
  for (const ProfileChangeRequest& request : requests) {
    out.push_back(serialize_profile_change_request(request));
  }
  return out;
}

core::Result<core::Json> profile_change_requests_body(BooksContext& books, std::string_view,
                                                      std::span<const core::Json> args) {
  const HrQuery query = TAVORO_TRY(parse_hr_query(argument_at(args, 0)));
  const std::vector<ProfileChangeRequest> requests =
      TAVORO_TRY(list_profile_change_requests(books, query));
  return requests_json(requests);
}

core::Result<core::Json> request_profile_change_body(BooksContext& books, std::string_view,
                                                     std::span<const core::Json> args) {
  // The argument is parsed before the link is looked up, so a malformed argument is the error
  // reported even when both would fail.
  const ProfileChangeInput input = TAVORO_TRY(read_profile_change_input(argument_at(args, 0)));
  const std::string employee_id = TAVORO_TRY(linked_employee_id(books));
  const ProfileChangeRequest made = TAVORO_TRY(request_profile_change(books, employee_id, input));
  return serialize_profile_change_request(made);
}

core::Result<core::Json> withdraw_profile_change_body(BooksContext& books, std::string_view,
                                                      std::span<const core::Json> args) {
  const HrAction action = TAVORO_TRY(read_hr_action(argument_at(args, 0)));
  // The employee id comes from the caller's link, not from the argument, and goes along with the
  // request id so the withdrawal can be held to that employee's own requests.
  const std::string employee_id = TAVORO_TRY(linked_employee_id(books));
  const ProfileChangeRequest withdrawn =
      TAVORO_TRY(withdraw_profile_change(books, employee_id, action.id));
  return serialize_profile_change_request(withdrawn);
}

core::Result<core::Json> my_profile_changes_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json>) {
  const std::string employee_id = TAVORO_TRY(linked_employee_id(books));
  const std::vector<ProfileChangeRequest> requests =
      TAVORO_TRY(employee_profile_changes(books, employee_id));
  return requests_json(requests);
}

core::Result<core::Json> decide_profile_change_body(BooksContext& books, std::string_view,
                                                    std::span<const core::Json> args) {
  // No linked employee is needed here: the decision names the request by id.
  const ProfileChangeDecision decision =
      TAVORO_TRY(read_profile_change_decision(argument_at(args, 0)));
  const ProfileChangeRequest decided = TAVORO_TRY(decide_profile_change(books, decision));
  return serialize_profile_change_request(decided);
}

}  // namespace

BindingTable hr_profile_requests_bindings() {
  // Static storage keeps the array alive after the function returns, which matters if the table
  // refers to it instead of copying.
  static constexpr MethodBinding kBindings[] = {
      {"decideProfileChange", decide_profile_change_body},
      {"myProfileChanges", my_profile_changes_body},
      {"profileChangeRequests", profile_change_requests_body},
      {"requestProfileChange", request_profile_change_body},
      {"withdrawProfileChange", withdraw_profile_change_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
