/*
 * Keeps a process-wide list of live audit actions and answers which field classes a detail member
 * carries. Both constructors append the object's own address to the list and the destructor takes
 * it out, so a walk over the list meets only actions that still exist.
 */
#include "db/base/audit_action.hpp"

#include <algorithm>
#include <vector>

namespace tavoro::db {
namespace {

// Filled while the program's statics are made, read only after.
std::vector<const AuditAction*>& registry() {
  // Built on first use, so actions at namespace scope in other source files can register in
  // whatever order those files are initialized.
  static std::vector<const AuditAction*> actions;
  return actions;
}

}  // namespace

std::vector<FieldClass> FieldClasses::classes() const {
  std::vector<FieldClass> found;
  for (std::size_t i = 0; i < kFieldClassWords.size(); ++i) {
    const auto one = static_cast<FieldClass>(i);
    if (has(one)) found.push_back(one);
  }
  return found;
}

AuditAction::AuditAction(std::string_view name, FieldClasses others,
                         std::initializer_list<AuditMember> members)
    : name_(name), others_(others), members_(members) {
  registry().push_back(this);
}

AuditAction::~AuditAction() {
  std::erase(registry(), this);
}

AuditAction::AuditAction(std::string_view name, FieldClasses others,
                         std::span<const AuditMember> members)
    : name_(name), others_(others), members_(members.begin(), members.end()) {
  registry().push_back(this);
}

FieldClasses AuditAction::classes_of(std::string_view key) const {
  const auto listed = std::ranges::find(members_, key, &AuditMember::key);
  return listed == members_.end() ? others_ : listed->classes;
}

// The span views the vector itself, so making another action may invalidate it.
std::span<const AuditAction* const> declared_audit_actions() {
  return registry();
}

}  // namespace tavoro::db
