// What an installed block lets the engine do: the operations on its record
// types with the events they emit, what the approval machinery needs of its
// types with approvals, the grants its roles get, the keys its workflows
// listen on, its exports and its menu entries. Derived from a manifest that
// passed validation, and owned outright so the index can outlive it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ext/expr/trigger_key.hpp"
#include "ext/manifest.hpp"

namespace tavoro::ext {

enum class RecordOpKind : std::uint8_t {
  Create = 0,
  Update = 1,
  Get = 2,
  List = 3,
  Discard = 4,
  Transition = 5,
};

struct RecordOp {
  std::string name;  // `x.garage.vehicle.create`
  std::string record_type;
  std::string permission;
  std::optional<std::string> action;  // of a transition op
  std::optional<std::string> event;   // `x.garage.vehicle.created@1`; none for get and list
  std::uint16_t major = 1;
  RecordOpKind kind = RecordOpKind::Create;
  bool writes = false;

  bool operator==(const RecordOp&) const = default;
};

struct TypeApproval {
  std::string record_type;
  std::string label_one;
  std::string view_permission;
  std::optional<std::string> amount_field;
  std::string submit_action;
  std::string submit_permission;
  std::vector<std::string> material_fields;      // sorted
  std::map<std::string, std::string> decisions;  // "approved" / "rejected" to an action

  bool operator==(const TypeApproval&) const = default;
};

struct WorkflowKey {
  std::string run_key;  // `<block id>/<workflow id>@<number>`
  TriggerKey trigger;
  std::optional<std::uint32_t> order;
  std::uint32_t number = 1;

  bool operator==(const WorkflowKey&) const = default;
};

struct ExportEntry {
  std::string record_type;
  std::string view_permission;
  std::string date_field;  // `created_at` when the export names none

  bool operator==(const ExportEntry&) const = default;
};

struct NavEntry {
  std::string label;
  std::string view_id;
  std::string view_permission;
  Place place = Place::Home;

  bool operator==(const NavEntry&) const = default;
};

struct BlockCapabilities {
  std::string block_id;
  std::string version;
  std::string manifest_hash;
  std::uint32_t catalogue = 0;
  std::vector<std::string> scopes;
  std::vector<std::string> required_blocks;
  std::vector<std::string> permissions;  // the block's own, in manifest order
  std::map<std::string, std::vector<std::string>> role_grants;  // sorted, no repeats
  std::vector<RecordOp> ops;
  std::vector<TypeApproval> approvals;
  std::vector<WorkflowKey> workflow_keys;
  std::vector<ExportEntry> exports;
  std::vector<NavEntry> menu_views;
};

// Workflow id to the number of its current version; a workflow missing here is 1.
using WorkflowNumbers = std::map<std::string, std::uint32_t, std::less<>>;

// Assumes a manifest that passed validation; never fails.
BlockCapabilities build_op_capabilities(const Manifest& manifest, const WorkflowNumbers& numbers);

// Adds the `call` of every step, those inside branches included.
void called_ops(std::span<const Step> steps, std::set<std::string>& ops);

}  // namespace tavoro::ext
