/*
 * Walks a manifest's slots and then its scopes, appending a finding for each required slot without
 * a value and for each scope whose op needs a permission the activator lacks. It does not stop at
 * the first problem, so one call reports them all in manifest order, and each pointer carries the
 * index within the manifest.
 */
#include "ext/package/binding_check.hpp"

#include <algorithm>
#include <cstddef>

#include "ext/expr/expr_lookups.hpp"

namespace tavoro::ext {
namespace {

// Null and the empty text are no value; 0 and false are.
bool bound_value(const SlotBindings& bindings, const std::string& slot) {
  const auto bound = bindings.find(slot);
  if (bound == bindings.end() || bound->second.is_null()) return false;
  return !(bound->second.is_string() && bound->second.get_ref<const std::string&>().empty());
}

}  // namespace

void check_binding(std::vector<Finding>& findings, const Manifest& manifest,
                   const Capabilities& catalogue, const SlotBindings& bindings,
                   std::span<const std::string> activator_permissions) {
  for (std::size_t i = 0; i < manifest.slots.size(); ++i) {
    const Slot& slot = manifest.slots[i];
    if (!slot.required || bound_value(bindings, slot.id)) continue;
    findings.push_back(
        new_finding(FindingCode::SlotUnbound, "/slots/" + std::to_string(i), slot.id));
  }
  for (std::size_t i = 0; i < manifest.scopes.size(); ++i) {
    const std::string& scope = manifest.scopes[i];
    // A scope naming no built-in op is the key checks' to refuse.
    const Op* op = find_catalogue_op(catalogue, scope);
    // An op with an empty permission needs no grant, so it is passed over like an unknown scope.
    if (!op || op->permission.empty()) continue;
    // Whole texts are compared: holding purchases.edit.x does not cover purchases.edit.
    if (std::ranges::find(activator_permissions, op->permission) != activator_permissions.end()) {
      continue;
    }
    findings.push_back(new_finding(FindingCode::PermissionGap, "/scopes/" + std::to_string(i),
                                   op->permission + " (for " + scope + ")"));
  }
}

}  // namespace tavoro::ext
