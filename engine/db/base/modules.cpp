// The module table and the switch rules over a book's stored switches. The
// requires column is one level deep, but every rule follows it recursively so a
// deeper table would still be obeyed.
#include "db/base/modules.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"

namespace tavoro::db {
namespace {

using enum ModulePlace;
using Ids = std::span<const std::string_view>;

// These lists sit at namespace scope because a ModuleDef holds only spans over them, so their
// storage has to outlive every row.
constexpr Ids kNoIds{};
constexpr std::string_view kKe[] = {"ke"};
constexpr std::string_view kHr[] = {"hr"};
constexpr std::string_view kHrApprovals[] = {"hr", "approvals"};
constexpr std::string_view kSales[] = {"sales"};
constexpr std::string_view kPurchases[] = {"purchases"};
constexpr std::string_view kStock[] = {"stock"};
constexpr std::string_view kApprovals[] = {"approvals"};

constexpr bool kOn = true;
constexpr bool kOff = false;

// Columns: id, label, place, required modules, packs the default applies in, on by default. Leave,
// for example, needs hr and approvals and starts on only in the ke pack. Row order is visible in
// the Settings list and in which dependent a refusal names. A requirement must be an id of this
// table, or find_feature fails whenever it is followed, and requirements must not form a cycle,
// since the recursive rules keep no record of visited rows.
constexpr ModuleDef kModules[] = {
    {"hr", "People", People, kNoIds, kKe, kOn},
    {"self_service", "Self-service", People, kHr, kNoIds, kOn},
    {"leave", "Leave", People, kHrApprovals, kKe, kOn},
    {"attendance", "Attendance and shifts", People, kHr, kNoIds, kOff},
    {"final_dues", "Final dues", People, kHr, kKe, kOn},
    {"discipline", "Discipline and notes", People, kHr, kNoIds, kOff},
    {"performance", "Performance", People, kHr, kNoIds, kOff},
    {"training", "Training", People, kHr, kNoIds, kOff},
    {"recruitment", "Recruitment", People, kHr, kNoIds, kOff},
    {"safety", "Safety", People, kHr, kNoIds, kOff},
    {"sales", "Sales", Sales, kNoIds, kNoIds, kOn},
    {"quotes", "Quotes", Sales, kSales, kNoIds, kOn},
    {"recurring", "Recurring invoices", Sales, kSales, kNoIds, kOn},
    {"purchases", "Bills", Purchases, kNoIds, kNoIds, kOn},
    {"purchase_orders", "Purchase orders", Purchases, kPurchases, kNoIds, kOff},
    {"payment_runs", "Payment runs", Purchases, kPurchases, kNoIds, kOff},
    {"withholding", "Withholding tax", Purchases, kPurchases, kNoIds, kOff},
    {"stock", "Stock", Stock, kNoIds, kNoIds, kOn},
    {"locations", "Stock locations", Stock, kStock, kNoIds, kOff},
    {"dimensions", "Branches and projects", Settings, kNoIds, kNoIds, kOff},
    {"payroll", "Payroll", People, kHr, kKe, kOn},
    {"assets", "Fixed assets", Money, kNoIds, kNoIds, kOff},
    {"budgets", "Budgets", Reports, kNoIds, kNoIds, kOff},
    {"approvals", "Approvals", Home, kNoIds, kNoIds, kOff},
    {"requests", "Requests", Home, kApprovals, kNoIds, kOff},
    {"etims", "eTIMS", Sales, kNoIds, kKe, kOn},
    {"reconciliation", "Bank matching", Money, kNoIds, kNoIds, kOn},
    {"ai", "AI", Home, kNoIds, kNoIds, kOn},
    {"consolidation", "Group reports", Reports, kNoIds, kNoIds, kOff},
    {"extensions", "Your own lists and tasks", Settings, kApprovals, kNoIds, kOff},
};
// Ties the table to the count in the header: a row added or removed without changing kModuleCount
// stops the build.
static_assert(std::size(kModules) == kModuleCount);

// Ids with this prefix are routed to the extension layer before the table is searched, so a
// built-in id must not begin with it.
constexpr std::string_view kExtensionPrefix = "x.";
constexpr std::string_view kApprovalsId = "approvals";
constexpr std::string_view kLeaveId = "leave";

bool module_list_holds(Ids ids, std::string_view id) {
  return std::ranges::find(ids, id) != ids.end();
}

bool module_list_holds(const std::vector<std::string>& ids, std::string_view id) {
  return std::ranges::find(ids, id) != ids.end();
}

// book_pack_listed: an empty list holds every pack without reading the company
// record; otherwise the record's pack must be listed.
core::Result<bool> pack_listed(const ModuleSwitchState& state, Ids packs) {
  // Returning before pack_id is looked at is what keeps modules such as sales readable when the
  // company record is not.
  if (packs.empty()) return true;
  if (!state.pack_id) return std::unexpected(state.pack_id.error());
  const std::optional<std::string>& pack = *state.pack_id;
  // Without a record or a packId there is no pack to match, so a default bound to a pack counts as
  // off.
  return pack.has_value() && module_list_holds(packs, *pack);
}

// The pointer leads into state.stored and holds only while that entry lives. Null means the module
// was never switched, which is not the same as a stored false: only the former falls back to the
// pack default.
const StoredModuleSwitch* stored_switch(const ModuleSwitchState& state, std::string_view id) {
  const auto found = state.stored.find(id);
  return found == state.stored.end() ? nullptr : &found->second;
}

core::Json optional_text(const std::optional<std::string>& text) {
  return text ? core::Json(*text) : core::Json(nullptr);
}

// Fills the fields that cannot fail. Both switch values start as false and are set by
// list_module_states, because reading them may return an error and this function has no way to
// pass one on.
core::Json module_state_json(const ModuleSwitchState& state, const ModuleDef& module) {
  const StoredModuleSwitch* stored = stored_switch(state, module.id);
  core::Json depends = core::Json::array();
  for (std::string_view id : module.required_modules) depends.push_back(id);
  return core::Json{
      {"id", module.id},
      {"name", module.label},
      {"place", module_place_name(module.place)},
      {"depends", std::move(depends)},
      {"defaultOn", module.on_by_default},
      {"enabled", false},
      {"requestedEnabled", false},
      {"changedAt", stored ? optional_text(stored->changed_at) : core::Json(nullptr)},
      {"changedBy", stored ? optional_text(stored->changed_by) : core::Json(nullptr)},
  };
}

// The label of the first module in table order that requires `id` and is on.
core::Result<std::optional<std::string_view>> first_module_dependent(const ModuleSwitchState& state,
                                                                     std::string_view id) {
  // Looking at direct requirements is enough: a module further up the chain is effectively on only
  // if the one between is on too, and that one is found here.
  for (const ModuleDef& module : kModules) {
    if (!module_list_holds(module.required_modules, id)) continue;
    // Uses the effective state, not the module's own switch. In a ke book with approvals off,
    // leave has its own switch on but is not effectively on, so it does not hold approvals.
    const bool on = TAVORO_TRY(module_on_with_requirements(state, module));
    if (on) return module.label;
  }
  return std::nullopt;
}

// The names of the switched-on extensions requiring `id`, in extension id order,
// joined with ", "; empty when none does.
core::Result<std::string> extension_dependents(const SwitchedOnExtensions& extensions,
                                               std::string_view id) {
  // An empty function means there are no extensions to ask about, so nothing is held by one.
  if (!extensions) return std::string();
  std::vector<SwitchedOnExtension> all = TAVORO_TRY(extensions());
  // Sorting here makes the refusal text independent of the order in which the caller delivers the
  // extensions.
  std::ranges::stable_sort(all, {}, &SwitchedOnExtension::id);
  std::string names;
  for (const SwitchedOnExtension& extension : all) {
    if (!module_list_holds(extension.required_features, id)) continue;
    if (!names.empty()) names += ", ";
    names += extension.name;
  }
  return names;
}

// Built-in dependents are checked first, so the extensions are not read when a module already
// refuses the change. Both checks run before the module's own switch is looked at, so a failed
// extension read is reported even for a module that is already off.
core::Result<ModuleChange> plan_switch_off(const ModuleSwitchState& state, const ModuleDef& module,
                                           const SwitchedOnExtensions& extensions) {
  const auto dependent = TAVORO_TRY(first_module_dependent(state, module.id));
  if (dependent) return std::unexpected(core::module_dependency(module.label, *dependent));
  const std::string names = TAVORO_TRY(extension_dependents(extensions, module.id));
  if (!names.empty()) return std::unexpected(core::module_dependency(module.label, names));
  ModuleChange change;
  // The own switch decides here. A module that is switched on but idle because a requirement is
  // off still gets its false row; one whose own switch is off already yields an empty change.
  const bool on = TAVORO_TRY(read_module_switch(state, module));
  if (on) change.disable.emplace_back(module.id);
  return change;
}

// The state as it will be once the change's rows are written.
ModuleSwitchState with_writes(const ModuleSwitchState& state,
                              const std::vector<ModuleSwitchWrite>& writes) {
  // Works on a copy, so the caller's state stays as read. Indexing adds an entry for a module that
  // had no row, and only `enabled` is set: the change stamps keep their old values and must not be
  // read as those of the new write.
  ModuleSwitchState after = state;
  for (const ModuleSwitchWrite& write : writes) after.stored[write.id].enabled = write.enabled;
  return after;
}

}  // namespace

std::string_view module_place_name(ModulePlace place) {
  // Without a default label a compiler can warn when a new place has no case; the empty text after
  // the switch covers a value outside the enumerators.
  switch (place) {
    case Home:
      return "Home";
    case Sales:
      return "Sales";
    case Purchases:
      return "Purchases";
    case Money:
      return "Money";
    case Stock:
      return "Stock";
    case People:
      return "People";
    case Reports:
      return "Reports";
    case Settings:
      return "Settings";
  }
  return "";
}

std::span<const ModuleDef> module_table() {
  return kModules;
}

// The result points into the static table, so it stays valid for the whole run and may be compared
// by address.
const ModuleDef* find_module_def(std::string_view id) {
  const auto* found = std::ranges::find(kModules, id, &ModuleDef::id);
  return found == std::end(kModules) ? nullptr : found;
}

// Turns the null of a failed search into an error, so callers can dereference the pointer once the
// result has succeeded.
core::Result<const ModuleDef*> find_feature(std::string_view id) {
  const ModuleDef* module = find_module_def(id);
  if (module == nullptr) return std::unexpected(core::invalid_input("Unknown feature"));
  return module;
}

core::Result<bool> read_module_switch(const ModuleSwitchState& state, const ModuleDef& module) {
  // The pack default is worked out before the row is looked at, so a broken
  // company record fails the read of an on-by-default module even when it has a row.
  bool pack_default = false;
  // Modules that are off by default skip the pack altogether, so their reads succeed even when the
  // company record could not be read.
  if (module.on_by_default) pack_default = TAVORO_TRY(pack_listed(state, module.starts_on_in));
  const StoredModuleSwitch* stored = stored_switch(state, module.id);
  // A stored row wins in both directions: false turns off a module the pack starts, true turns on
  // one it does not.
  return stored ? stored->enabled : pack_default;
}

core::Result<bool> module_on_with_requirements(const ModuleSwitchState& state,
                                               const ModuleDef& module) {
  const bool on = TAVORO_TRY(read_module_switch(state, module));
  // Stopping here means a module that is off itself answers false without its requirements being
  // read, so an error in one of them does not surface.
  if (!on) return false;
  for (std::string_view id : module.required_modules) {
    const ModuleDef* required = TAVORO_TRY(find_feature(id));
    const bool required_on = TAVORO_TRY(module_on_with_requirements(state, *required));
    if (!required_on) return false;
  }
  return true;
}

core::Result<bool> module_enabled(const ModuleSwitchState& state, std::string_view id) {
  const ModuleDef* module = TAVORO_TRY(find_feature(id));
  return module_on_with_requirements(state, *module);
}

core::Status feature_enabled(const ModuleSwitchState& state, std::string_view feature_id,
                             const ExtensionFeatureTest& extension_test) {
  if (feature_id.empty()) return {};
  if (feature_id.starts_with(kExtensionPrefix)) {
    if (!extension_test) return std::unexpected(core::module_off(feature_id));
    return extension_test(feature_id);
  }
  const ModuleDef* module = TAVORO_TRY(find_feature(feature_id));
  // Tests the own switch and then walks the requirements, rather than asking for the effective
  // state, because the error has to name the module that blocks. In a ke book, leave passes this
  // test and the recursion then fails on approvals.
  const bool on = TAVORO_TRY(read_module_switch(state, *module));
  if (!on) return std::unexpected(core::module_off(module->label));
  for (std::string_view id : module->required_modules) {
    TAVORO_TRY(feature_enabled(state, id, extension_test));
  }
  return {};
}

core::Result<core::Json> list_module_states(const ModuleSwitchState& state) {
  core::Json list = core::Json::array();
  for (const ModuleDef& module : kModules) {
    core::Json row = module_state_json(state, module);
    // The two values differ when a requirement is off: leave in a new ke book has requestedEnabled
    // true and enabled false. An error in one row ends the whole list, so an unreadable company
    // record fails the reply.
    row["enabled"] = TAVORO_TRY(module_on_with_requirements(state, module));
    row["requestedEnabled"] = TAVORO_TRY(read_module_switch(state, module));
    list.push_back(std::move(row));
  }
  return list;
}

core::Json module_change_json(const ModuleChange& change) {
  return core::Json{{"enable", change.enable}, {"disable", change.disable}};
}

core::Status collect_modules_to_enable(const ModuleSwitchState& state, const ModuleDef& module,
                                       ModuleChange& change) {
  // Requirements are followed even when the module's own switch is on, since it may still be held
  // back by one of them. Asking for leave in a new ke book therefore yields just approvals. If an
  // error is returned, `change` may already hold some entries.
  for (std::string_view id : module.required_modules) {
    const ModuleDef* required = TAVORO_TRY(find_feature(id));
    TAVORO_TRY(collect_modules_to_enable(state, *required, change));
  }
  const bool on = TAVORO_TRY(read_module_switch(state, module));
  if (on) return {};
  // The state does not change while planning, so a requirement reached by two paths looks off both
  // times; this test keeps it from being listed twice.
  if (!module_list_holds(change.enable, module.id)) change.enable.emplace_back(module.id);
  return {};
}

core::Result<ModuleChange> plan_module_change(const ModuleSwitchState& state, std::string_view id,
                                              bool wanted_on,
                                              const SwitchedOnExtensions& extensions) {
  const ModuleDef* module = TAVORO_TRY(find_feature(id));
  if (!wanted_on) return plan_switch_off(state, *module, extensions);
  ModuleChange change;
  TAVORO_TRY(collect_modules_to_enable(state, *module, change));
  return change;
}

core::Result<ModuleChangeRequest> read_module_change_args(std::span<const core::Json> args) {
  // Stands in for an absent argument and lives to the end of the function, so the readers below
  // can take it by reference. The id is read first, so its error wins when both arguments are
  // wrong.
  const core::Json missing = nullptr;
  std::string id = TAVORO_TRY(require_text_value(args.size() > 0 ? args[0] : missing));
  const bool enable =
      TAVORO_TRY(core::read_checked_value<core::as_bool>(args.size() > 1 ? args[1] : missing));
  return ModuleChangeRequest{std::move(id), enable};
}

// The request alone is enough to decide this, because switching off never cascades: approvals can
// only go off when it is the module asked for.
bool change_needs_approvals_manage(const ModuleChangeRequest& request) {
  return !request.enable && request.id == kApprovalsId;
}

core::Result<ModuleChangeApply> plan_module_apply(const ModuleSwitchState& state,
                                                  const ModuleChangeRequest& request,
                                                  const SwitchedOnExtensions& extensions) {
  ModuleChangeApply apply;
  apply.change = TAVORO_TRY(plan_module_change(state, request.id, request.enable, extensions));
  // Taken from the plan, not the request: if approvals is already off, the disable list is empty
  // and nothing is marked for settling.
  apply.settle_approval_submissions = module_list_holds(apply.change.disable, kApprovalsId);
  // Keeps the planned order, so the row of a requirement is written before that of the module
  // needing it.
  for (const std::string& id : apply.change.enable) apply.writes.push_back({id, true});
  for (const std::string& id : apply.change.disable) apply.writes.push_back({id, false});
  apply.write_audit = !apply.writes.empty();
  // Leave is judged on the state after the writes, so switching on approvals in a new ke book also
  // sets this, as it completes what leave needs. The flag says that leave is on afterwards, not
  // that it has just come on: it is set again when another module is switched on while leave
  // already was.
  if (request.enable) {
    apply.seed_leave_types = TAVORO_TRY(module_enabled(with_writes(state, apply.writes), kLeaveId));
  }
  return apply;
}

}  // namespace tavoro::db
