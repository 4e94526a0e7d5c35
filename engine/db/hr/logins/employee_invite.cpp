// inviteEmployee records the invitation; the claim of a signed-in member takes
// an employee only through it. The session names the employee it claims, or,
// naming none, the member takes up the invitation sent to the address they
// signed in with; a named employee alone would let any member take any
// unlinked record, pay history included: the claim must match the employee's
// latest invitation, not yet claimed, sent to the address the member signed in
// with.
#include <nlohmann/json.hpp>

#include "core/actor.hpp"
#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/employees/employee_checks.hpp"
#include "db/hr/events/employee_state.hpp"
#include "db/hr/logins/employee_logins.hpp"
#include "db/hr/logins/login_writes.hpp"
#include "db/hr_links/employee_claim.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {
namespace {

// The address is classed as personal here and in the withdrawal action below; the refusal of a
// claim records ids and no address.
const AuditAction kAuditHrEmployeeInvited{
    "hr.employee.invited", FieldClass::General, {{"email", FieldClass::Personal}}};
const AuditAction kAuditHrEmployeeClaimRefused{"hr.employee.claim_refused", FieldClass::General};
const AuditAction kAuditHrEmployeeInviteWithdrawn{
    "hr.employee.invite_withdrawn", FieldClass::General, {{"email", FieldClass::Personal}}};

// Counted in bytes, after trimming.
constexpr std::size_t kMaxEmailBytes = 256;
// Handed to set_employee_login when the link comes from a claim.
constexpr std::string_view kInviteAccepted = "Invite accepted";

struct EmployeeInviteInput {
  std::string employee_id;
  std::string email;
};

// Ties the JSON keys to the members, both read as text. Whether the address is usable is not
// decided here but in invited_address.
constexpr auto record_fields(core::RecordTag<EmployeeInviteInput>) {
  using R = EmployeeInviteInput;
  return core::list_fields(core::member<&R::employee_id, core::as_text>("employeeId"),
                           core::member<&R::email, core::as_text>("email"));
}

// Returns the address trimmed but in the letter case it was typed with; case is folded only when
// addresses are compared.
core::Result<std::string> invited_address(std::string_view email) {
  const std::string_view trimmed = trim_white_space(email);
  if (trimmed.size() > kMaxEmailBytes || !hr_email_usable(trimmed)) {
    return std::unexpected(core::invalid_input("Enter a valid email address"));
  }
  return std::string(trimmed);
}

// Addresses differ in the letter case people type them with, nothing else.
bool same_address(std::string_view a, std::string_view b) {
  return ascii_lower(trim_white_space(a)) == ascii_lower(trim_white_space(b));
}

// Who an invitation may still reach: a current employee with no login. The
// invitation and its claim both ask it inside their write, so a person linked
// or gone meanwhile is neither invited nor taken up.
enum class InviteeRefusal { None, Linked, Left };

core::Result<InviteeRefusal> invitee_refusal(BooksContext& books, const StoredEmployee& employee) {
  // A linked login is checked first and needs no further reading; only then is the employment
  // state worked out.
  if (employee.user_id) return InviteeRefusal::Linked;
  const std::string today = TAVORO_TRY(books_today(books));
  // Whether someone has left is derived for the books' current day, so the answer can change
  // between an invitation and its claim.
  const DerivedState state = TAVORO_TRY(employee_state_on(books, employee, today, false));
  if (state.view.status == EmployeeStatus::Exited) return InviteeRefusal::Left;
  return InviteeRefusal::None;
}

core::Status check_invitee(BooksContext& books, const StoredEmployee& employee) {
  // Rights come first, so a caller without them is turned away before learning whether the person
  // is linked or has left.
  TAVORO_TRY(check_login_rights(books, employee));
  const InviteeRefusal refusal = TAVORO_TRY(invitee_refusal(books, employee));
  switch (refusal) {
    case InviteeRefusal::Linked:
      return std::unexpected(core::invalid_input("This person already has a linked login"));
    case InviteeRefusal::Left:
      return std::unexpected(
          core::invalid_input("This person has left. Invite only current staff."));
    case InviteeRefusal::None:
      break;
  }
  return {};
}

// Adds a row and leaves earlier invitations as they are; the newest one is what counts later. The
// caller opens the transaction, so the invitation and its audit entry are written together.
core::Status write_employee_invite(BooksContext& books, std::string_view employee_id,
                                   const std::string& email) {
  const std::string id = TAVORO_TRY(new_id(books));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  // The session may have no actor, in which case a null pointer is passed on.
  const std::string actor_id =
      core::ai_actor_id(books.session_actor ? &*books.session_actor : nullptr);
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO employee_invitations(id,employee_id,email,invited_at,"
                         "invited_by) VALUES(?,?,?,?,?)",
                         {SqlValue(id), SqlValue(std::string(employee_id)), SqlValue(email),
                          SqlValue(now), SqlValue(actor_id)}));
  return write_audit_log(books, kAuditHrEmployeeInvited,
                         {{"employeeId", std::string(employee_id)}, {"email", email}});
}

// ---- the claim --------------------------------------------------------------

struct Invitation {
  std::string id;
  std::string email;
  // True once claimed_at has a value; who claimed it is not read here.
  bool claimed = false;
};

// Returns the newest invitation even if it is claimed, so that a claimed one hides older ones
// still open. The id settles equal times; employee_invited_to_login_address ranks by the same two
// columns, and the two must agree on which is the latest.
core::Result<std::optional<Invitation>> latest_invitation(BooksContext& books,
                                                          std::string_view employee_id) {
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection,
                      "SELECT id,email,claimed_at FROM employee_invitations WHERE employee_id=? "
                      "ORDER BY invited_at DESC,id DESC LIMIT 1",
                      {SqlValue(std::string(employee_id))}));
  if (!row) return std::nullopt;
  Invitation invitation;
  invitation.id = TAVORO_TRY(row_str(*row, "id"));
  invitation.email = TAVORO_TRY(row_str(*row, "email"));
  const std::optional<std::string> claimed_at = TAVORO_TRY(row_text(*row, "claimed_at"));
  invitation.claimed = claimed_at.has_value();
  return invitation;
}

// A revocation holds for the pair of employee and member, so it does not stop a different member
// from claiming the same employee.
core::Result<bool> link_revoked(BooksContext& books, std::string_view employee_id,
                                std::string_view user_id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT 1 AS revoked FROM employee_link_revocations WHERE employee_id=? AND user_id=?",
      {SqlValue(std::string(employee_id)), SqlValue(std::string(user_id))}));
  return row.has_value();
}

// Written in a write of its own, so the refusal stays on record whatever the
// request does next.
core::Result<std::optional<EmployeeRecord>> refuse_claim(BooksContext& books,
                                                         std::string_view employee_id,
                                                         std::string_view user_id) {
  // If the audit entry cannot be written, the caller gets that error in place of the refusal.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    return write_audit_log(
        ctx, kAuditHrEmployeeClaimRefused,
        {{"employeeId", std::string(employee_id)}, {"userId", std::string(user_id)}});
  }));
  // No record ever comes back from here; the return type lets claim_employee return the call
  // directly.
  return std::unexpected(core::hr_forbidden(kHrForbiddenMessage));
}

// Turns NOT_FOUND into an empty result, which the claim treats as nothing to take up. Other
// failures stay errors, so a failing read is not mistaken for a missing employee.
core::Result<std::optional<StoredEmployee>> find_employee(BooksContext& books,
                                                          std::string_view employee_id) {
  auto employee = load_employee(books, employee_id);
  if (!employee && employee.error().code == "NOT_FOUND") return std::nullopt;
  if (!employee) return std::unexpected(std::move(employee).error());
  return std::move(*employee);
}

// Does the claim after the checks in claim_employee. Those ran outside this transaction, so what
// may have changed since is checked again inside it; marking the invitation and setting the login
// then belong to the same write.
core::Result<std::optional<EmployeeRecord>> write_claim_link(BooksContext& books,
                                                             std::string_view employee_id,
                                                             const Invitation& invitation,
                                                             std::string_view user_id) {
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    // As the book stands at the write: an invitation to someone who has since
    // left links nobody, and one taken meanwhile is nobody else's to take.
    const StoredEmployee employee = TAVORO_TRY(load_employee(ctx, employee_id));
    const InviteeRefusal refusal = TAVORO_TRY(invitee_refusal(ctx, employee));
    switch (refusal) {
      case InviteeRefusal::Linked:
        return std::unexpected(core::hr_forbidden(kHrForbiddenMessage));
      case InviteeRefusal::Left:
        return std::unexpected(core::not_linked());
      case InviteeRefusal::None:
        break;
    }
    const std::string now = TAVORO_TRY(clock_now_text(ctx));
    // The condition on claimed_at makes the invitation usable once: of two claims racing for it,
    // the second updates 0 rows. The count is also 0 if the invitation was withdrawn, and its row
    // deleted, in the meantime.
    const std::int64_t taken = TAVORO_TRY(
        sql_execute(ctx.connection,
                    "UPDATE employee_invitations SET claimed_at=?,claimed_by=? "
                    "WHERE id=? AND claimed_at IS NULL",
                    {SqlValue(now), SqlValue(std::string(user_id)), SqlValue(invitation.id)}));
    // Must come before the login is set, or a member could be linked without having taken the
    // invitation.
    if (taken != 1) return std::unexpected(core::hr_forbidden(kHrForbiddenMessage));
    return set_employee_login(ctx, employee, std::string(user_id), kInviteAccepted);
  }));
  // Read again after the write, so the returned record already carries the new link.
  return employee_by_user_id(books, user_id);
}

// The invited employee whose latest invitation, not yet claimed, went to the
// address the member signed in with, and who has no login yet: the member is
// taking up that invitation. None without a signed-in address.
core::Result<std::optional<std::string>> employee_invited_to_login_address(BooksContext& books) {
  const std::string* login_email = session_login_email(books);
  if (login_email == nullptr) return std::nullopt;
  // NOT EXISTS keeps only an employee's latest invitation. Someone invited at a first address and
  // later at a second is found by the second alone, even though the first row is still unclaimed.
  // If several employees were invited at the same address, the newest invitation wins.
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT i.employee_id FROM employee_invitations i JOIN employees e ON e.id=i.employee_id "
      "WHERE i.claimed_at IS NULL AND e.user_id IS NULL AND lower(trim(i.email))=? AND NOT EXISTS "
      "(SELECT 1 FROM employee_invitations j WHERE j.employee_id=i.employee_id AND "
      "(j.invited_at>i.invited_at OR (j.invited_at=i.invited_at AND j.id>i.id))) "
      "ORDER BY i.invited_at DESC,i.id DESC LIMIT 1",
      {SqlValue(ascii_lower(trim_white_space(*login_email)))}));
  if (!row) return std::nullopt;
  // Only a candidate: claim_employee checks it again like an id named by the session.
  std::string employee_id = TAVORO_TRY(row_string(*row, "employee_id"));
  return employee_id;
}

// Runs the checks in a fixed order and ends in one of four ways: nothing for an unknown employee,
// the record for a member already linked to it, an error, or a new link. Refusals made through
// refuse_claim are audited; an unknown employee and a revoked link are not.
core::Result<std::optional<EmployeeRecord>> claim_employee(BooksContext& books,
                                                           const std::string& employee_id,
                                                           std::string_view user_id) {
  const std::optional<StoredEmployee> employee = TAVORO_TRY(find_employee(books, employee_id));
  if (!employee) return std::nullopt;
  const std::optional<EmployeeRecord> holder = TAVORO_TRY(employee_by_user_id(books, user_id));
  // A member holds at most one employee through this path, so a claim on a second one is refused.
  if (holder && holder->id != employee_id) return refuse_claim(books, employee_id, user_id);
  // Claiming one's own record again succeeds. This has to come before the invitation is checked,
  // because by then that invitation may be claimed and would be refused.
  if (holder) return holder;
  // The member holds nobody at this point, so a login on the employee belongs to someone else.
  if (employee->user_id) return refuse_claim(books, employee_id, user_id);
  const bool revoked = TAVORO_TRY(link_revoked(books, employee_id, user_id));
  // Checked ahead of the invitation: while the revocation is on record, even a fresh invitation
  // does not bring this member back.
  if (revoked) return std::unexpected(core::not_linked());
  const std::optional<Invitation> invitation = TAVORO_TRY(latest_invitation(books, employee_id));
  const std::string* login_email = session_login_email(books);
  // The null test must stand before the comparison, which dereferences the address. Without a
  // signed-in address there is nothing to match, and the claim is refused.
  if (!invitation || invitation->claimed || login_email == nullptr ||
      !same_address(invitation->email, *login_email)) {
    return refuse_claim(books, employee_id, user_id);
  }
  return write_claim_link(books, employee->id, *invitation, user_id);
}

}  // namespace

core::Result<std::string> invite_employee(BooksContext& books, const core::Json& argument) {
  const EmployeeInviteInput input =
      TAVORO_TRY(core::read_checked_record<EmployeeInviteInput>(argument));
  // Checked before the transaction opens, as it needs nothing from the books; the checks on the
  // employee run inside it.
  const std::string email = TAVORO_TRY(invited_address(input.email));
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    const StoredEmployee employee = TAVORO_TRY(load_employee(ctx, input.employee_id));
    TAVORO_TRY(check_invitee(ctx, employee));
    return write_employee_invite(ctx, employee.id, email);
  }));
  return input.employee_id;
}

// Empty when there is no invitation and also when the latest was claimed, even if an older one is
// still open.
core::Result<std::optional<std::string>> pending_invitation_email(BooksContext& books,
                                                                  std::string_view employee_id) {
  const std::optional<Invitation> invitation = TAVORO_TRY(latest_invitation(books, employee_id));
  if (!invitation || invitation->claimed) return std::nullopt;
  return invitation->email;
}

// Takes back what is waiting for the employee and returns the address it was sent to. The delete
// covers each unclaimed row and not just the latest: after two invitations, removing only the
// second would make the first the latest again, and claimable.
core::Result<std::string> withdraw_employee_invite(BooksContext& books,
                                                   const core::Json& argument) {
  const EmployeeAction action = TAVORO_TRY(core::read_checked_record<EmployeeAction>(argument));
  const std::string note = action.note.value_or("");
  // An absent note counts as empty text and passes; one that is too long is refused before
  // anything is written.
  TAVORO_TRY(check_text_limit(note, kMaxLoginNoteBytes));
  // Declared outside because the lambda returns only a status; it is filled in there by reference.
  std::string email;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    const StoredEmployee employee = TAVORO_TRY(load_employee(ctx, action.id));
    TAVORO_TRY(check_login_rights(ctx, employee));
    const std::optional<std::string> pending =
        TAVORO_TRY(pending_invitation_email(ctx, employee.id));
    if (!pending) {
      return std::unexpected(core::invalid_input("No invitation is waiting for this person"));
    }
    // Copied before the delete, since the audit entry and the reply need the address after its row
    // is gone.
    email = *pending;
    // Only invitations nobody took up go; a claimed one is the history of a link.
    TAVORO_TRY(sql_execute(ctx.connection,
                           "DELETE FROM employee_invitations WHERE employee_id=? AND "
                           "claimed_at IS NULL",
                           {SqlValue(employee.id)}));
    return write_audit_log(ctx, kAuditHrEmployeeInviteWithdrawn,
                           {{"employeeId", employee.id}, {"email", email}, {"note", note}});
  }));
  return email;
}

core::Result<std::optional<EmployeeRecord>> claim_invited_employee(BooksContext& books,
                                                                   std::string_view user_id) {
  std::optional<std::string> employee_id;
  // An employee named by the session takes precedence, with no fall back to the address: if that
  // id is unknown or refused, the invitation sent to the signed-in address is not tried.
  if (const std::string* claimed_id = session_employee_claim(books)) {
    employee_id = *claimed_id;
  } else {
    employee_id = TAVORO_TRY(employee_invited_to_login_address(books));
  }
  // Having nothing to take up is a normal outcome and gives an empty result, not an error.
  if (!employee_id) return std::nullopt;
  return claim_employee(books, *employee_id, user_id);
}

}  // namespace tavoro::db
