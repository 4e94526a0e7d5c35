// The pieces the flow stage's files share among themselves.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ext/validate/flow/flow_checks.hpp"

namespace tavoro::ext {

// The state machine and approval checks of every record type.
void check_state_machines(ValidationContext& context);

// What a workflow's trigger gives its steps: the record type they run on and
// whether a human approval started them.
struct TriggerScope {
  const RecordType* record = nullptr;
  bool approved = false;
};
TriggerScope check_trigger(ValidationContext& context, const Trigger& trigger,
                           const std::string& trigger_pointer);

// Whether a record type is the block's own rather than a built-in list.
bool own_record_type(const Manifest& manifest, const RecordType* record);

// Each workflow's trigger, condition, steps and limits, in manifest order; what
// each one's steps can set off.
std::vector<WorkflowReach> check_workflows(ValidationContext& context);

// LIMIT_ABOVE_BUDGET at a chain's first trigger when the block's tasks can
// start each other deeper than the depth budget, or one change can start more
// of them than the per-change budget. `reaches` is in manifest order.
void check_chain_budgets(ValidationContext& context, std::span<const WorkflowReach> reaches);

std::string joined_texts(std::span<const std::string> texts, std::string_view separator);

}  // namespace tavoro::ext
