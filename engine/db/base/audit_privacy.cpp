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

// Events about another record name it by its kind: an approval its document's
// kind, a notice that could not be sent the kind of notice. Such an event is
// guarded as the record's own events are.
struct NamedKind {
  std::string_view action;
  std::string_view key;
};
constexpr NamedKind kNamedKinds[] = {{"approval.", "docKind"}, {"hr.notice.no_contact", "kind"}};

// The named kinds of a guarded class that are not themselves actions above, by
// the classes of their own events: an exit's final dues and their settlement, a
// leave request of any type, a change to an employee's record, a pay run. A
// named kind that is an action (a notice of "hr.pay_details.change_requested")
// takes that action's guards.
constexpr AuditDetailGuard kKindGuards[] = {
    {"exit", "pay", kPayGrant},
    {"exit_settlement", "pay", kPayGrant},
    {"leave_request", "health", kSensitiveGrant},
    {"employee_change", "identity", kSensitiveGrant},
    {"employee_change", "pay", kPayGrant},
    {"payroll_run", "pay", kPayGrant},
};

// A pattern ending in "." or "_" is a prefix; any other is the action itself.
bool matches(std::string_view pattern, std::string_view action) {
  if (pattern.ends_with('.') || pattern.ends_with('_')) return action.starts_with(pattern);
  return action == pattern;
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
  const auto readable = [&](std::span<const AuditDetailGuard> table, std::string_view name) {
    return std::ranges::all_of(table, [&](const AuditDetailGuard& guard) {
      return !matches(guard.action, name) || holds(guard);
    });
  };
  if (!readable(kGuards, action)) return false;
  if (!detail.is_object()) return true;
  for (const NamedKind& named : kNamedKinds) {
    if (!matches(named.action, action)) continue;
    const auto kind = detail.find(named.key);
    if (kind == detail.end() || !kind->is_string()) continue;
    const std::string& name = kind->get_ref<const std::string&>();
    if (!readable(kGuards, name) || !readable(kKindGuards, name)) return false;
  }
  return true;
}

}  // namespace tavoro::db
