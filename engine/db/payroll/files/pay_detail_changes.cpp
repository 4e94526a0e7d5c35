// The second-person control on new payment details: a change of an employee's
// bank account or M-PESA number stays open, and the payment files hold the
// employee's pay, until someone other than the person who made it confirms it.
// It is what stops one person redirecting a salary to an account of their own.
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/payroll/employees/employee_lookups.hpp"
#include "db/payroll/files/payroll_files.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditHrPayDetailsChanged{"hr.pay_details.changed", FieldClass::Bank};
const AuditAction kAuditHrPayDetailsConfirmed{"hr.pay_details.confirmed", FieldClass::Bank};

constexpr std::size_t kMaxConfirmNoteBytes = 1000;

// On the desktop no member session is set and the device owner acts.
bool acting_as_owner(const BooksContext& books) {
  return !books.session_actor || books.session_actor->role == "owner";
}

bool blank(std::string_view text) {
  return core::trim_ascii_blanks(text).empty();
}

}  // namespace

std::string_view pay_detail_source_word(PayDetailSource source) {
  switch (source) {
    case PayDetailSource::Hr:
      return "hr";
    case PayDetailSource::SelfService:
      return "self_service";
    case PayDetailSource::Import:
      return "import";
  }
  return "hr";
}

core::Status record_pay_detail_change(BooksContext& books, std::string_view employee_id,
                                      PayDetailSource source) {
  return write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    const std::string id = TAVORO_TRY(new_id(ctx));
    const std::string now = TAVORO_TRY(clock_now_text(ctx));
    TAVORO_TRY(
        sql_execute(ctx.connection,
                    "INSERT INTO pay_detail_changes(id,employee_id,source,changed_by,"
                    "changed_at) VALUES(?,?,?,?,?)",
                    {id, std::string(employee_id), std::string(pay_detail_source_word(source)),
                     current_actor(ctx).id, now}));
    core::Json detail = core::Json::object();
    detail["employeeId"] = employee_id;
    detail["source"] = pay_detail_source_word(source);
    return write_audit_log(ctx, kAuditHrPayDetailsChanged, detail);
  });
}

core::Status confirm_pay_detail_change(BooksContext& books, std::string_view employee_id,
                                       std::string_view note) {
  TAVORO_TRY(core::check_text_length(note.size(), kMaxConfirmNoteBytes));
  return write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    const StoredEmployee employee = TAVORO_TRY(load_employee(ctx, employee_id));
    const core::Actor actor = current_actor(ctx);
    const bool owner = acting_as_owner(ctx);
    if (employee.user_id && *employee.user_id == actor.id) {
      if (!owner) {
        return std::unexpected(core::hr_forbidden(
            "You can't change your own pay or bank details. Ask another person with payroll "
            "access."));
      }
      if (blank(note)) {
        return std::unexpected(
            core::note_required("You're changing your own pay or bank details. Add a note; the "
                                "other people with payroll access are told."));
      }
    }
    const std::vector<RowMap> open = TAVORO_TRY(query_all_rows(
        ctx.connection,
        "SELECT id,changed_by FROM pay_detail_changes WHERE employee_id=? AND confirmed_at IS "
        "NULL",
        {employee.id}));
    if (open.empty()) return {};
    for (const RowMap& row : open) {
      const auto changed_by = row_str(row, "changed_by");
      if (!changed_by || *changed_by != actor.id) continue;
      // With member sessions there is always a second person to ask, the
      // owner included: only the device's sole user releases their own change.
      if (ctx.session_actor) {
        return std::unexpected(core::hr_forbidden(
            "A second person with payroll access must confirm new account details."));
      }
      if (blank(note)) {
        return std::unexpected(core::note_required(
            "You made this change yourself. Add a note to release the payment."));
      }
      break;
    }
    const std::string now = TAVORO_TRY(clock_now_text(ctx));
    TAVORO_TRY(sql_execute(ctx.connection,
                           "UPDATE pay_detail_changes SET confirmed_by=?,confirmed_at=?,note=? "
                           "WHERE employee_id=? AND confirmed_at IS NULL",
                           {actor.id, now, std::string(note), employee.id}));
    core::Json detail = core::Json::object();
    detail["employeeId"] = employee.id;
    detail["note"] = note;
    return write_audit_log(ctx, kAuditHrPayDetailsConfirmed, detail);
  });
}

}  // namespace tavoro::db
