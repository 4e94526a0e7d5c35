// A member's login linked to one employee record: the link is what gives the
// person employee self-service and what makes a pay change their own. Someone
// who manages the team links and unlinks logins and invites people; an invited
// member's login is linked on first use by the claim the self-service gate
// makes, and only when the member signed in with the invited address.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/views/employee_profile.hpp"
#include "db/hr_links/hr_people.hpp"
#include "db/payroll/employees/employee_input.hpp"

namespace tavoro::db {

// linkEmployeeUser: the employee's profile today, now linked to the user id of
// the argument.
core::Result<EmployeeProfile> link_employee_user(BooksContext& books, const core::Json& argument);

// unlinkEmployeeUser: clears the employee's login and keeps the pair revoked.
core::Status unlink_employee_user(BooksContext& books, const core::Json& argument);

// inviteEmployee: records the invitation to the address; the employee's id.
core::Result<std::string> invite_employee(BooksContext& books, const core::Json& argument);

// withdrawEmployeeInvite: the employee's invitation nobody has taken up is
// withdrawn, so no login takes up the record through it; the address it went
// to (the team's own invitation to it is the caller's to withdraw as well).
core::Result<std::string> withdraw_employee_invite(BooksContext& books, const core::Json& argument);

// The address of the employee's latest invitation while nobody has taken it
// up; none when there is no such invitation.
core::Result<std::optional<std::string>> pending_invitation_email(BooksContext& books,
                                                                  std::string_view employee_id);

// The employee the session's claim names for the claiming user, or, when it
// names none, the employee whose latest unclaimed invitation went to the
// session's address: linked through the employee's latest invitation when the
// session's address is the invited one. None when no employee is claimed or
// the claimed employee does not exist; a claim that would take
// another person's record, or that no invitation backs, is audited
// (hr.employee.claim_refused) and refused HR_FORBIDDEN; a revoked pair is
// NOT_LINKED.
core::Result<std::optional<EmployeeRecord>> claim_invited_employee(BooksContext& books,
                                                                   std::string_view user_id);

// What the links below HR reach of it: the claim and the state on a date.
const HrPeopleSide& hr_people_side();

}  // namespace tavoro::db
