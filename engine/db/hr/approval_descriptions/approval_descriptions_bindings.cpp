/*
 * Lets the signed-in person list and decide the approvals that wait on them by name, and connects
 * people documents to the general approvals code. Both method bodies serialize an approval's state
 * and mask it before it leaves. Building the binding table also installs the describer and the
 * manager route finder, so those hooks depend on that call being made.
 */
#include "db/hr/approval_descriptions/approval_descriptions_bindings.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/approvals/approvals.hpp"
#include "db/base/arg_readers.hpp"
#include "db/hr/approval_descriptions/hr_approval_descriptions.hpp"
#include "db/hr/approval_descriptions/manager_login.hpp"
#include "db/hr/approval_descriptions/my_approvals.hpp"

namespace tavoro::db {
namespace {

// The approvals' own lists read a people document as anyone but its named
// approver does.
core::Result<PeopleApprovalWords> describe_for_lists(BooksContext& books, std::string_view kind,
                                                     std::string_view document_id) {
  PeopleApprovalWords words;
  // False means not the assigned approver: leave with a health class then reads "Leave" unless the
  // caller holds hr.sensitive, and the certificate note is left out.
  words.line = TAVORO_TRY(describe_hr_approval(books, kind, document_id, false));
  words.warnings = TAVORO_TRY(hr_approval_warnings(books, kind, document_id));
  return words;
}

core::Result<core::Json> my_approvals_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json>) {
  const std::vector<ApprovalState> states = TAVORO_TRY(my_approvals(books));
  core::Json out = core::Json::array();
  for (const ApprovalState& state : states) {
    core::Json reply = serialize_approval_state(state);
    // Masking changes the reply in place, so it has to come before the move into the list.
    mask_named_approver_reply(books, reply);
    out.push_back(std::move(reply));
  }
  return out;
}

core::Result<core::Json> decide_my_approval_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  // All four arguments are read before the decision is made, so a malformed note, the last of
  // them, leaves the approval undecided.
  const std::string kind = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 1)));
  const bool approve = TAVORO_TRY(parse_command_input_bool(argument_at(args, 2)));
  const std::optional<std::string> note = TAVORO_TRY(parse_optional_text_arg(argument_at(args, 3)));
  const ApprovalState state = TAVORO_TRY(decide_my_approval(books, kind, id, approve, note));
  core::Json reply = serialize_approval_state(state);
  mask_named_approver_reply(books, reply);
  return reply;
}

}  // namespace

BindingTable hr_approval_descriptions_bindings() {
  install_people_approval_describer(describe_for_lists);
  // Manager steps are routed at submission to the login HR links to the
  // requester's manager.
  install_manager_route_finder(manager_route_of);
  // Static storage keeps these rows alive after the function returns.
  static constexpr MethodBinding kBindings[] = {
      {"decideMyApproval", decide_my_approval_body},
      {"myApprovals", my_approvals_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
