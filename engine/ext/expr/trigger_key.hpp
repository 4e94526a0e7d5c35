// The key a workflow's trigger listens on: the event it names, reduced to the
// one case that applies (the first of `after`, a record event, an approval
// decision, a schedule, a manual start), so runs and checks that compare
// triggers compare what they mean rather than how they were written.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ext/workflow.hpp"

namespace tavoro::ext {

struct TriggerKey {
  TriggerKind kind = TriggerKind::After;
  // The op of After, the record type of the record events and of Manual, the
  // decided kind of ApprovalDecided, the cron of Schedule.
  std::optional<std::string> subject;
  // The state of RecordTransitioned, the date field of DateReached, the
  // status of ApprovalDecided, the view of Manual.
  std::optional<std::string> detail;
  std::vector<std::string> fields;  // of RecordUpdated
  std::string days;                 // of DateReached: a text as it stands, else its JSON

  bool operator==(const TriggerKey&) const = default;
};

// None when the trigger names no event: a record with none of its events, or
// nothing at all.
std::optional<TriggerKey> trigger_key_of(const Trigger& trigger);

}  // namespace tavoro::ext
