/*
 * Gives the trigger and workflow structs their JSON form through tables that tie each key to a
 * member and a kind of value. The record_shape overloads, chosen by the tag's type, pass a table
 * on together with the name that refusals quote. Row order matters twice: keys are written in it,
 * and a record given as an array is read by it. The trigger's compact text follows that order too,
 * so it can serve as an identity. Two plain lookups stand beside this, one for a trigger's kind
 * and one for the op that reads a built-in list's record.
 */
#include "ext/workflow.hpp"

#include <array>

namespace tavoro::ext {
namespace workflow_shape {

// `days` must be present but may be null: `{"field":"due"}` is refused for the missing key, while
// `"days":null` is kept and written back.
constexpr std::array kDateReachedKeys{
    required_key<&DateReached::field, TextKind>("field"),
    required_key<&DateReached::days, AnyJsonKind>("days"),
};

constexpr std::array kScheduleKeys{
    required_key<&Schedule::cron, TextKind>("cron"),
    required_key<&Schedule::tz, TextKind>("tz"),
};

constexpr std::array kManualTriggerKeys{
    optional_key<&ManualTrigger::record, TextKind>("record"),
    optional_key<&ManualTrigger::view, TextKind>("view"),
};

// No row is required, so `{}` reads as a trigger. Reordering rows changes the text that
// trigger_identity gives.
constexpr std::array kTriggerKeys{
    optional_key<&Trigger::after, TextKind>("after"),
    optional_key<&Trigger::record, TextKind>("record"),
    optional_key<&Trigger::created, BoolKind>("created"),
    optional_key<&Trigger::transitioned, TextKind>("transitioned"),
    optional_key<&Trigger::updated, TextListKind>("updated"),
    optional_key<&Trigger::date_reached, RecordKind<DateReached>>("dateReached"),
    optional_key<&Trigger::approval_decided, TextKind>("approvalDecided"),
    optional_key<&Trigger::status, TextKind>("status"),
    optional_key<&Trigger::schedule, RecordKind<Schedule>>("schedule"),
    optional_key<&Trigger::manual, RecordKind<ManualTrigger>>("manual"),
};

constexpr std::array kWorkflowLimitsKeys{
    required_key<&WorkflowLimits::steps, U32Kind>("steps"),
    required_key<&WorkflowLimits::postings, U32Kind>("postings"),
    required_key<&WorkflowLimits::value, TextKind>("value"),
    optional_key<&WorkflowLimits::notify, U32Kind>("notify"),
};

// In array form `["w","W",null,{"manual":{}},null,[]]` fills the first six rows, the empty list
// landing in `steps`; it may stop there because `limits` is optional.
constexpr std::array kWorkflowKeys{
    required_key<&Workflow::id, TextKind>("id"),
    required_key<&Workflow::label, TextKind>("label"),
    optional_key<&Workflow::order, U32Kind>("order"),
    required_key<&Workflow::trigger, RecordKind<Trigger>>("trigger"),
    optional_key<&Workflow::when, AnyJsonKind>("when"),
    required_key<&Workflow::steps, RecordListKind<Step>>("steps"),
    optional_key<&Workflow::limits, RecordKind<WorkflowLimits>>("limits"),
};

}  // namespace workflow_shape

std::optional<TriggerKind> trigger_kind(const Trigger& trigger) {
  if (trigger.after) return TriggerKind::After;
  // A record with none of these four falls through to the checks below, so `record` beside
  // `approvalDecided` gives ApprovalDecided.
  if (trigger.record) {
    if (trigger.transitioned) return TriggerKind::RecordTransitioned;
    if (trigger.updated) return TriggerKind::RecordUpdated;
    if (trigger.date_reached) return TriggerKind::DateReached;
    // False and absent both fail this comparison; a mere presence test would take
    // `"created":false` for a creation trigger.
    if (trigger.created == true) return TriggerKind::RecordCreated;
  }
  if (trigger.approval_decided) return TriggerKind::ApprovalDecided;
  if (trigger.schedule) return TriggerKind::Schedule;
  if (trigger.manual) return TriggerKind::Manual;
  return std::nullopt;
}

std::string trigger_identity(const Trigger& trigger) {
  return text_of<RecordKind<Trigger>>(trigger);
}

// The shape is static, so the returned reference outlives the call; the same holds for the
// overloads below.
const RecordShape& record_shape(RecordTag<DateReached>) {
  static constexpr RecordShape kShape{"struct DateReached", workflow_shape::kDateReachedKeys};
  return kShape;
}

const RecordShape& record_shape(RecordTag<Schedule>) {
  static constexpr RecordShape kShape{"struct Schedule", workflow_shape::kScheduleKeys};
  return kShape;
}

const RecordShape& record_shape(RecordTag<ManualTrigger>) {
  static constexpr RecordShape kShape{"struct ManualTrigger", workflow_shape::kManualTriggerKeys};
  return kShape;
}

const RecordShape& record_shape(RecordTag<Trigger>) {
  static constexpr RecordShape kShape{"struct Trigger", workflow_shape::kTriggerKeys};
  return kShape;
}

const RecordShape& record_shape(RecordTag<WorkflowLimits>) {
  static constexpr RecordShape kShape{"struct WorkflowLimits", workflow_shape::kWorkflowLimitsKeys};
  return kShape;
}

const RecordShape& record_shape(RecordTag<Workflow>) {
  static constexpr RecordShape kShape{"struct Workflow", workflow_shape::kWorkflowKeys};
  return kShape;
}

// The match is exact, and the view points into a string literal, so callers may keep it.
std::optional<std::string_view> record_read_op(std::string_view list) {
  if (list == "sales.invoice") return "invoices.get@1";
  return std::nullopt;
}

}  // namespace tavoro::ext
