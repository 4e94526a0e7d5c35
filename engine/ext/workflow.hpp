// A block's workflows (`workflows`): when each starts (its trigger), on what
// condition, what a run does (its steps) and what one run may do at most. A
// trigger holds each of its keys on its own; which combinations mean
// something is the validator's to say, and its kind is told by a fixed order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ext/manifest_kinds.hpp"
#include "ext/workflow_step.hpp"

namespace tavoro::ext {

struct DateReached {
  std::string field;  // a date field of the trigger record
  Json days;          // whole days or `$param.<count param>`, as given (null too)

  bool operator==(const DateReached&) const = default;
};

struct Schedule {
  std::string cron;  // five fields, at most hourly
  std::string tz;    // "book"

  bool operator==(const Schedule&) const = default;
};

// What the engine lets automatic tasks do to one another: how deep tasks may
// start each other from a person's change, and how many one change may start.
inline constexpr std::size_t kRunDepthBudget = 3;
inline constexpr std::size_t kRunsPerChangeBudget = 20;

struct ManualTrigger {
  std::optional<std::string> record;  // a record type of this block
  std::optional<std::string> view;    // a view of this block

  bool operator==(const ManualTrigger&) const = default;
};

// Null reads like a left-out key everywhere here.
struct Trigger {
  std::optional<std::string> after;  // `bills.create@1`
  std::optional<std::string> record;
  std::optional<bool> created;  // written when present, false included
  std::optional<std::string> transitioned;
  std::optional<std::vector<std::string>> updated;  // an empty list is present
  std::optional<DateReached> date_reached;          // `dateReached`
  std::optional<std::string> approval_decided;      // `approvalDecided`
  std::optional<std::string> status;                // "approved" or "rejected"
  std::optional<Schedule> schedule;
  std::optional<ManualTrigger> manual;

  bool operator==(const Trigger&) const = default;
};

enum class TriggerKind : std::uint8_t {
  After,
  RecordCreated,
  RecordTransitioned,
  RecordUpdated,
  DateReached,
  ApprovalDecided,
  Schedule,
  Manual,
};

// The first kind present: `after`; then `record` with `transitioned`,
// `updated`, `dateReached` or `created: true`, in that order; then
// `approvalDecided`, `schedule`, `manual`. None when nothing of these is.
std::optional<TriggerKind> trigger_kind(const Trigger& trigger);

// The trigger's compact text, keys in declaration order: workflows of one
// block whose identities are equal share a trigger and are told apart by
// their `order`.
std::string trigger_identity(const Trigger& trigger);

struct WorkflowLimits {
  std::uint32_t steps = 0;
  std::uint32_t postings = 0;
  std::string value;  // money, a decimal string
  std::optional<std::uint32_t> notify;

  bool operator==(const WorkflowLimits&) const = default;
};

struct Workflow {
  std::string id;
  std::string label;
  std::optional<std::uint32_t> order;  // among workflows sharing a trigger
  Trigger trigger;
  std::optional<Json> when;  // a condition expression, as given
  std::vector<Step> steps;
  std::optional<WorkflowLimits> limits;

  bool operator==(const Workflow&) const = default;
};

// The op that reads a built-in list's record: "invoices.get@1" for
// sales.invoice. Its grant is the grant that reads the runs about the record.
std::optional<std::string_view> record_read_op(std::string_view list);

const RecordShape& record_shape(RecordTag<DateReached>);
const RecordShape& record_shape(RecordTag<Schedule>);
const RecordShape& record_shape(RecordTag<ManualTrigger>);
const RecordShape& record_shape(RecordTag<Trigger>);
const RecordShape& record_shape(RecordTag<WorkflowLimits>);
const RecordShape& record_shape(RecordTag<Workflow>);

}  // namespace tavoro::ext
