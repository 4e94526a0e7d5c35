// The built-in module switches: the static table of the 30 modules and the rules
// over a book's switches (own switch, effective state, the feature test, the list
// shown in Settings and the planning of a change). Pure: the caller hands in what
// the book stores, so the store glue only reads rows and writes the planned ones.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::db {

enum class ModulePlace { Home, Sales, Purchases, Money, Stock, People, Reports, Settings };

std::string_view module_place_name(ModulePlace place);

// One row of the module table. An empty starts-on list means every pack; it
// matters only for rows that are on by default.
struct ModuleDef {
  std::string_view id;
  std::string_view label;
  ModulePlace place;
  std::span<const std::string_view> required_modules;
  std::span<const std::string_view> starts_on_in;
  bool on_by_default;
};

inline constexpr std::size_t kModuleCount = 30;

// The 30 rows in table order (the order of the Settings list and of every search).
std::span<const ModuleDef> module_table();

// Exact, case-sensitive match, or nullptr.
const ModuleDef* find_module_def(std::string_view id);

// The row, or INVALID_INPUT "Unknown feature".
core::Result<const ModuleDef*> find_feature(std::string_view id);

// One row of the `modules` table.
struct StoredModuleSwitch {
  bool enabled = false;
  std::optional<std::string> changed_at;
  std::optional<std::string> changed_by;
};

// What the book holds that the switches depend on.
struct ModuleSwitchState {
  // Rows of `modules` by module id; a module never switched has none.
  std::map<std::string, StoredModuleSwitch, std::less<>> stored;
  // `packId` of the company record, none without a record. A failed read of the
  // record is kept here and returned only by a read that needs the pack default.
  core::Result<std::optional<std::string>> pack_id = std::optional<std::string>{};
};

struct BooksContext;

// The `modules` rows and the company record's packId. A company record that
// cannot be read is kept in the state and fails only the reads that need the
// pack default.
core::Result<ModuleSwitchState> read_module_switch_state(BooksContext& ctx);

// Own switch: the stored switch, else the pack default.
core::Result<bool> read_module_switch(const ModuleSwitchState& state, const ModuleDef& module);

// Effective state: own switch on and every required module on, recursively.
core::Result<bool> module_on_with_requirements(const ModuleSwitchState& state,
                                               const ModuleDef& module);

// find_feature, then module_on_with_requirements; knows no "x." ids.
core::Result<bool> module_enabled(const ModuleSwitchState& state, std::string_view id);

// The extension layer's answer for a feature id beginning "x.".
using ExtensionFeatureTest = std::function<core::Status(std::string_view feature_id)>;

// Passes for an empty id; "x." ids go to `extension_test` (without one, no
// extension is installed: MODULE_OFF naming the id). A built-in module fails with
// MODULE_OFF naming the first module found off: the module itself, then its
// requirements depth first.
core::Status feature_enabled(const ModuleSwitchState& state, std::string_view feature_id,
                             const ExtensionFeatureTest& extension_test);

// The reply of listModules: one ModuleState object per row, in table order.
core::Result<core::Json> list_module_states(const ModuleSwitchState& state);

struct ModuleChange {
  std::vector<std::string> enable;   // requirements before the modules that need them
  std::vector<std::string> disable;  // never more than one

  bool operator==(const ModuleChange&) const = default;
};

// {enable, disable}: the reply of both change methods and the audit detail.
core::Json module_change_json(const ModuleChange& change);

// Appends to change.enable every module that `module` needs switched on (itself
// included), requirements first, each once.
core::Status collect_modules_to_enable(const ModuleSwitchState& state, const ModuleDef& module,
                                       ModuleChange& change);

// An installed extension that is switched on and not uninstalled, with the
// feature ids its package requires.
struct SwitchedOnExtension {
  std::string id;
  std::string name;
  std::vector<std::string> required_features;
};

// Read only when a module is to be switched off.
using SwitchedOnExtensions = std::function<core::Result<std::vector<SwitchedOnExtension>>()>;

// The change switching `id` to `wanted_on` would make, or its refusal
// (INVALID_INPUT "Unknown feature", MODULE_DEPENDENCY). Writes nothing.
core::Result<ModuleChange> plan_module_change(const ModuleSwitchState& state, std::string_view id,
                                              bool wanted_on,
                                              const SwitchedOnExtensions& extensions);

struct ModuleChangeRequest {
  std::string id;
  bool enable = false;

  bool operator==(const ModuleChangeRequest&) const = default;
};

// The two arguments of previewModuleChange and setModuleEnabled: a text (else
// "Enter a text value"), then a boolean after the shared input check. A missing
// one counts as null.
core::Result<ModuleChangeRequest> read_module_change_args(std::span<const core::Json> args);

// Switching approvals off needs approvals.manage besides the method's own grant.
bool change_needs_approvals_manage(const ModuleChangeRequest& request);

struct ModuleSwitchWrite {
  std::string id;
  bool enabled = false;

  bool operator==(const ModuleSwitchWrite&) const = default;
};

// Everything setModuleEnabled does after its permission check, as data.
struct ModuleChangeApply {
  ModuleChange change;
  // Settle the open approval submissions before writing (approvals goes off).
  bool settle_approval_submissions = false;
  // Upserted in this order, each stamped with its own clock reading.
  std::vector<ModuleSwitchWrite> writes;
  // Audit modules.changed with module_change_json(change) as detail.
  bool write_audit = false;
  // Seed the leave types: switched on, and leave is effectively on afterwards.
  bool seed_leave_types = false;
};

core::Result<ModuleChangeApply> plan_module_apply(const ModuleSwitchState& state,
                                                  const ModuleChangeRequest& request,
                                                  const SwitchedOnExtensions& extensions);

}  // namespace tavoro::db
