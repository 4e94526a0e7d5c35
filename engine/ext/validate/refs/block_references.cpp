/*
 * Checks that what a block names can be found, in the block itself or in the engine's catalogue,
 * and that what it declares is put to use. `collect_op_uses` gathers op references from the typed
 * workflows and from the raw JSON, and the scope check compares that list with the declared scopes
 * in both directions. Permissions get a similar two-way comparison against the record types. Link
 * targets and display fields are looked up one by one.
 */
#include <nlohmann/json.hpp>
#include <set>

#include "ext/validate/flow/flow_checks.hpp"
#include "ext/validate/refs/block_checks.hpp"

namespace tavoro::ext {
namespace {

void check_requires_blocks(ValidationContext& context) {
  const Manifest& m = context.manifest;
  for (std::size_t i = 0; i < m.requires_blocks.blocks.size(); ++i) {
    const std::string& block = m.requires_blocks.blocks[i];
    const bool built_in = std::ranges::any_of(
        context.catalogue.blocks, [&block](const BlockInfo& b) { return b.id == block; });
    // Blocks with the `x.` prefix are accepted without a lookup in the catalogue, except the
    // block's own id, which may not be its own requirement.
    if (built_in || (block.starts_with("x.") && block != m.id)) continue;
    context.add(FindingCode::RefUnresolved, child_pointer("/requires/blocks", i), block);
  }
}

void check_block_scopes(ValidationContext& context, const std::vector<OpUse>& uses) {
  const Manifest& m = context.manifest;
  for (std::size_t i = 0; i < m.scopes.size(); ++i) {
    const std::string& scope = m.scopes[i];
    const std::string at = child_pointer("/scopes", i);
    const Op* op = find_op_ref(context.catalogue.ops, scope);
    // The size of the findings list shows whether `check_op_ref` reported anything. A scope with a
    // broken reference is then skipped, so it is not called unused as well.
    const std::size_t before = context.findings.size();
    check_op_ref(context, at, scope, op == nullptr || op->op_class != OpClass::Look);
    if (context.findings.size() != before) continue;
    if (std::ranges::none_of(uses, [&scope](const OpUse& use) { return use.op == scope; })) {
      Finding finding = new_finding(FindingCode::ScopeUnused, at, scope);
      // The index in the path refers to the manifest as it was checked, so removing one scope
      // moves those after it.
      finding.fix = core::Json::array({core::Json::object({{"op", "remove"}, {"path", at}})});
      context.findings.push_back(std::move(finding));
    }
  }
  for (const OpUse& use : uses) {
    // An op that a workflow only waits for needs no scope. It still counts as a use in the loop
    // above, so declaring it is not reported as unused.
    if (use.pointer.ends_with("/after")) continue;
    if (std::ranges::find(m.scopes, use.op) != m.scopes.end()) continue;
    // A use that names no known op is left out here, since a scope could not make it valid.
    if (find_op_ref(context.catalogue.ops, use.op) == nullptr) continue;
    context.add(FindingCode::ScopeMissing, use.pointer, use.op);
  }
}

void check_block_permissions(ValidationContext& context) {
  const Manifest& m = context.manifest;
  std::set<std::string, std::less<>> declared;
  for (const PermissionDef& permission : m.permissions) declared.insert(permission.id);
  std::set<std::string, std::less<>> used;
  // Every permission named by a record type passes through here. It is marked as used even when
  // undeclared, which does no harm because the later loop asks only about declared ids.
  const auto guard = [&](const std::string& permission, std::string pointer) {
    if (!declared.contains(permission)) {
      context.add(FindingCode::ForeignPermission, std::move(pointer), permission);
    }
    used.insert(permission);
  };
  for (std::size_t i = 0; i < m.records.size(); ++i) {
    const RecordType& type = m.records[i];
    const std::string at = child_pointer("/records", i);
    guard(type.permissions.view, at + "/permissions/view");
    guard(type.permissions.edit, at + "/permissions/edit");
    if (!type.states) continue;
    for (std::size_t j = 0; j < type.states->transitions.size(); ++j) {
      const auto& perm = type.states->transitions[j].perm;
      if (perm) guard(*perm, child_pointer(at + "/states/transitions", j) + "/perm");
    }
  }
  for (std::size_t k = 0; k < m.permissions.size(); ++k) {
    const std::string& id = m.permissions[k].id;
    const std::string at = child_pointer("/permissions", k) + "/id";
    if (!used.contains(id)) context.add(FindingCode::PermissionUnused, at, id);
    // A role holds the permission if its defaults list the id or the wildcard `*`, so a single
    // role with `*` covers every declared permission.
    const bool held = std::ranges::any_of(m.role_defaults, [&id](const auto& role) {
      return std::ranges::any_of(role.second,
                                 [&id](const std::string& p) { return p == id || p == "*"; });
    });
    if (!held) context.add(FindingCode::PermissionNoHolder, at, id);
  }
}

// A published id matches exactly, or as a family when it ends in `.*`. With `crm.*` the family is
// `crm`: `crm.contact` matches, while `crm`, `crm.` and `crmx.contact` do not, because a dot and
// at least one more character must follow.
bool is_published_target(const Capabilities& catalogue, std::string_view to) {
  return std::ranges::any_of(catalogue.link_targets, [to](const LinkTarget& target) {
    if (target.id == to) return true;
    if (!target.id.ends_with(".*")) return false;
    // The view is made before `substr`, so `family` refers to the characters of `target.id`;
    // calling `substr` on the string would leave it pointing at a destroyed temporary.
    const std::string_view family = std::string_view(target.id).substr(0, target.id.size() - 2);
    return to.starts_with(family) && to.size() > family.size() + 1 && to[family.size()] == '.';
  });
}

void check_field_link_target(ValidationContext& context, const std::string& pointer,
                             const Field& field) {
  if (field.type != FieldType::Link || !field.to) return;
  const std::string& to = *field.to;
  const Manifest& m = context.manifest;
  // The types of a required `x.` block are not looked up, so its id followed by a dot is enough:
  // `x.fleet` admits `x.fleet.van` but not `x.fleets.van`. The length test comes first so that the
  // index stays within the text.
  const bool from_required =
      std::ranges::any_of(m.requires_blocks.blocks, [&to](const std::string& b) {
        return b.starts_with("x.") && to.starts_with(b) && to.size() > b.size() &&
               to[b.size()] == '.';
      });
  if (from_required || find_record_type(m.records, to) != nullptr ||
      is_published_target(context.catalogue, to)) {
    return;
  }
  Finding finding = new_finding(FindingCode::UnknownLinkTarget, pointer + "/to", to);
  // Suggestions draw on both published targets and the block's own record types, as a link may
  // point to either.
  std::vector<std::string> candidates;
  for (const LinkTarget& target : context.catalogue.link_targets) candidates.push_back(target.id);
  for (const RecordType& type : m.records) candidates.push_back(type.type);
  suggest_closest(finding, to, std::span<const std::string>(candidates));
  context.findings.push_back(std::move(finding));
}

void check_links_and_display(ValidationContext& context) {
  const Manifest& m = context.manifest;
  for (std::size_t i = 0; i < m.records.size(); ++i) {
    const RecordType& type = m.records[i];
    const std::string at = child_pointer("/records", i);
    for (std::size_t j = 0; j < type.fields.size(); ++j) {
      const std::string field_at = child_pointer(at + "/fields", j);
      check_field_link_target(context, field_at, type.fields[j]);
      // Fields inside a field are checked one level down, with their own pointer.
      for (std::size_t k = 0; k < type.fields[j].fields.size(); ++k) {
        check_field_link_target(context, child_pointer(field_at + "/fields", k),
                                type.fields[j].fields[k]);
      }
    }
    // `number` is a reserved word here: it needs numbering on the type, and a field with that key
    // does not stand in for it.
    const bool shown = type.display == "number"
                           ? type.numbering.has_value()
                           : std::ranges::any_of(type.fields, [&type](const Field& f) {
                               return f.key == type.display;
                             });
    if (!shown) context.add(FindingCode::RefUnresolved, at + "/display", type.display);
  }
}

}  // namespace

// Uses are listed in workflow order and repeated for each place, so a missing scope is reported
// wherever the op appears. The lookups come last.
std::vector<OpUse> collect_op_uses(const ValidationContext& context) {
  std::vector<OpUse> uses;
  const Manifest& m = context.manifest;
  for (std::size_t i = 0; i < m.workflows.size(); ++i) {
    const Workflow& workflow = m.workflows[i];
    const std::string at = child_pointer("/workflows", i);
    if (workflow.trigger.after) uses.push_back({at + "/trigger/after", *workflow.trigger.after});
    if (workflow.trigger.record) {
      // A trigger on a record counts as a use of the op that reads it, when `record_read_op` gives
      // one.
      if (const auto read = record_read_op(*workflow.trigger.record)) {
        uses.push_back({at + "/trigger/record", std::string(*read)});
      }
    }
    for (StepOpUse& use : step_op_uses(workflow.steps, at + "/steps")) {
      uses.push_back({std::move(use.pointer), std::move(use.op)});
    }
  }
  // Lookup ops are found in the raw JSON by the end of their pointer, so a lookup counts at
  // whatever depth it sits within a workflow.
  const auto workflows = context.value.find("workflows");
  if (workflows != context.value.end()) {
    for (PointedText& text : collect_string_values(*workflows, "/workflows")) {
      if (text.pointer.ends_with("/lookup/op"))
        uses.push_back({std::move(text.pointer), std::move(text.text)});
    }
  }
  return uses;
}

void check_block_references(ValidationContext& context) {
  const Manifest& m = context.manifest;
  // Only a pin above the engine's catalogue number is refused: with the engine at 4, a pin of 5 is
  // reported, while 4 or 3 passes.
  if (m.catalogue > context.catalogue.catalogue) {
    context.add(FindingCode::CataloguePinUnknown, "/catalogue",
                std::to_string(m.catalogue) + " is newer than the engine's " +
                    std::to_string(context.catalogue.catalogue));
  }
  check_requires_blocks(context);
  const std::vector<OpUse> uses = collect_op_uses(context);
  check_block_scopes(context, uses);
  check_block_permissions(context);
  check_links_and_display(context);
}

}  // namespace tavoro::ext
