/*
 * Reduces a trigger to a comparable key by testing its optional parts in a fixed order and taking
 * the first that is set. trigger_key_of covers the outer cases and passes a trigger with a record
 * to record_trigger_key, whose answer is final even when it is none.
 */
#include "ext/expr/trigger_key.hpp"

#include <nlohmann/json.hpp>

#include "ext/manifest_hash.hpp"

namespace tavoro::ext {
namespace {

// The canonical form makes 7 and 7.0 the same key, and the text "7" gives that key too.
std::string days_text(const Json& days) {
  if (days.is_string()) return days.get<std::string>();
  const auto canonical = canonical_json(days);
  return canonical ? *canonical : days.dump();
}

std::optional<TriggerKey> record_trigger_key(const Trigger& trigger) {
  TriggerKey key;
  key.subject = trigger.record;
  // The order decides the key: a trigger with both updated and created set is keyed as
  // RecordUpdated.
  if (trigger.transitioned) {
    key.kind = TriggerKind::RecordTransitioned;
    key.detail = trigger.transitioned;
  } else if (trigger.updated) {
    key.kind = TriggerKind::RecordUpdated;
    key.fields = *trigger.updated;
  } else if (trigger.date_reached) {
    key.kind = TriggerKind::DateReached;
    key.detail = trigger.date_reached->field;
    key.days = days_text(trigger.date_reached->days);
  } else if (trigger.created == true) {
    // An unset created and one set to false both miss this branch and give no key.
    key.kind = TriggerKind::RecordCreated;
  } else {
    return std::nullopt;
  }
  return key;
}

}  // namespace

std::optional<TriggerKey> trigger_key_of(const Trigger& trigger) {
  TriggerKey key;
  if (trigger.after) {
    key.kind = TriggerKind::After;
    key.subject = trigger.after;
  } else if (trigger.record) {
    return record_trigger_key(trigger);
  } else if (trigger.approval_decided) {
    key.kind = TriggerKind::ApprovalDecided;
    key.subject = trigger.approval_decided;
    key.detail = trigger.status;
  } else if (trigger.schedule) {
    key.kind = TriggerKind::Schedule;
    key.subject = trigger.schedule->cron;
  } else if (trigger.manual) {
    key.kind = TriggerKind::Manual;
    // Record and view are both optional here and are copied as they are, so either may be empty in
    // the key.
    key.subject = trigger.manual->record;
    key.detail = trigger.manual->view;
  } else {
    return std::nullopt;
  }
  return key;
}

}  // namespace tavoro::ext
