#include "db/base/audit_privacy.hpp"

#include <algorithm>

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

bool audit_detail_readable(const BooksContext& books, std::string_view action) {
  if (!books.session_actor) return true;
  const auto& held = books.session_actor->permissions;
  return std::ranges::all_of(kGuards, [&](const AuditDetailGuard& guard) {
    return !guards(guard, action) || std::ranges::find(held, guard.grant) != held.end();
  });
}

}  // namespace tavoro::db
