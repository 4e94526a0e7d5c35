// The flow stage of validation: the state machines and approvals of a block's
// record types, each workflow's trigger, condition, steps and limits, and the
// order of workflows that share a trigger. While the steps are checked, what
// they do (ops called, records created, moved and written, counts) is kept,
// so the run budget and self-triggering can be judged from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.hpp"
#include "ext/expr/expr_check.hpp"
#include "ext/validate/validation_context.hpp"
#include "ext/workflow.hpp"

namespace tavoro::ext {

// One step that changes the details of a record of the type: each starts
// every task watching any of the fields it writes once, however many it writes.
struct RecordUpdate {
  std::string type;
  std::vector<std::string> fields;

  bool operator==(const RecordUpdate&) const = default;
};

// Whether an update trigger watching `watched` (empty: every field) is started
// by the update.
bool update_starts(const std::vector<std::string>& watched, const RecordUpdate& update);

// What one workflow's steps can set off: the events they cause and the
// operations they call, each as often as a step does it, those of its
// branches kept apart, since a run takes one side of each.
struct WorkflowReach {
  std::vector<std::string> called_ops;  // in step order; a notice is "notify.inApp@1"
  // (record type, "created" | "transitioned:<state>")
  std::vector<std::pair<std::string, std::string>> effects;
  std::vector<RecordUpdate> updates;  // in step order; a new record's fields are none
  // The two sides of each branch, in step order.
  std::vector<WorkflowReach> then_sides;
  std::vector<WorkflowReach> else_sides;
};

// What one workflow's steps are checked with, and what they were seen to do.
struct StepContext {
  ValidationContext& validation;
  // Its record in scope is the trigger record type; its steps are the step
  // outputs by id. Its findings are the validation's own.
  ExprContext expr;
  bool approved_trigger = false;  // the workflow starts from a human approval
  WorkflowReach reach;
  std::size_t steps = 0;
  std::size_t postings = 0;
  std::size_t notices = 0;
};

StepContext new_step_context(ValidationContext& validation, const RecordType* trigger_record,
                             bool approved_trigger);

void check_flow(ValidationContext& context);
// A condition must be a rounded boolean.
void check_condition(StepContext& context, const core::Json& condition, std::string_view pointer);

void check_steps(StepContext& context, std::span<const Step> steps, std::string_view pointer);
void check_field_write(StepContext& context, const RecordType& record, std::string_view key,
                       const core::Json& value, std::string_view pointer);
// The block's own record type a step acts on, or null after a finding.
const RecordType* resolve_step_record(StepContext& context, std::string_view record,
                                      std::string_view pointer);
void check_recipients(StepContext& context, const Notify& notify, std::string_view pointer);

struct StepOpUse {
  std::string pointer;
  std::string op;

  bool operator==(const StepOpUse&) const = default;
};
// Depth first: each call, each notice as "notify.inApp@1", then the uses of
// a branch's then and else steps.
std::vector<StepOpUse> step_op_uses(std::span<const Step> steps, std::string_view pointer);

// An optional "-", digits, and optionally "." with one or two digits.
bool is_money_string(std::string_view text);
// Cents of a money string (is_money_string); none for any other text, or one
// past 64 bits.
std::optional<std::int64_t> money_text_value(std::string_view text);

}  // namespace tavoro::ext
