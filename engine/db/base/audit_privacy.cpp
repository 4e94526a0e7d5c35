#include "db/base/audit_privacy.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

namespace tavoro::db {
namespace {

constexpr std::string_view kSensitiveGrant = "hr.sensitive";
constexpr std::string_view kPayGrant = "payroll.view";

// Each entry names the class of what the detail points at; where one action may
// point at records of several classes (a document, a revealed field, a leave
// request of any type), the most guarded of them decides.
constexpr AuditDetailGuard kGuards[] = {
    {"hr.case.", "cases", kSensitiveGrant},
    {"hr.leave.", "health", kSensitiveGrant},
    {"hr.safety.incident_", "health", kSensitiveGrant},
    {"hr.document.", "identity", kSensitiveGrant},
    {"hr.field.revealed", "identity", kSensitiveGrant},
    {"hr.profile_change.", "identity", kSensitiveGrant},
    {"hr.employee.saved", "identity", kSensitiveGrant},
    {"hr.employee.saved", "pay", kPayGrant},
    {"hr.pay_details.", "bank", kPayGrant},
    {"hr.exit.payroll_prepared", "pay", kPayGrant},
    {"hr.exit.settled", "pay", kPayGrant},
    {"payroll.", "pay", kPayGrant},
};

// The approval kinds whose documents are of a guarded class, by the same
// classes as their own events above: an exit's final dues, a leave request of
// any type, a change to an employee's record, a pay run.
constexpr AuditDetailGuard kApprovalDocumentGuards[] = {
    {"exit", "pay", kPayGrant},
    {"leave_request", "health", kSensitiveGrant},
    {"employee_change", "identity", kSensitiveGrant},
    {"employee_change", "pay", kPayGrant},
    {"payroll_run", "pay", kPayGrant},
};

constexpr std::string_view kApprovalActions = "approval.";

bool guards(const AuditDetailGuard& guard, std::string_view action) {
  if (guard.action.ends_with('.') || guard.action.ends_with('_')) {
    return action.starts_with(guard.action);
  }
  return action == guard.action;
}

}  // namespace

std::span<const AuditDetailGuard> audit_detail_guards() {
  return kGuards;
}

bool audit_detail_readable(const BooksContext& books, std::string_view action,
                           const core::Json& detail) {
  if (!books.session_actor) return true;
  const auto& held = books.session_actor->permissions;
  const auto holds = [&](const AuditDetailGuard& guard) {
    return std::ranges::find(held, guard.grant) != held.end();
  };
  const bool action_readable = std::ranges::all_of(kGuards, [&](const AuditDetailGuard& guard) {
    return !guards(guard, action) || holds(guard);
  });
  if (!action_readable || !action.starts_with(kApprovalActions)) return action_readable;
  const auto kind = detail.is_object() ? detail.find("docKind") : detail.end();
  if (kind == detail.end() || !kind->is_string()) return true;
  const std::string& doc_kind = kind->get_ref<const std::string&>();
  return std::ranges::all_of(kApprovalDocumentGuards, [&](const AuditDetailGuard& guard) {
    return guard.action != doc_kind || holds(guard);
  });
}

}  // namespace tavoro::db
