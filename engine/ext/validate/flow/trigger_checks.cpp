/*
 * Checks that a workflow's trigger names exactly one source and that what it names exists, then
 * tells the step checks what the run starts with. check_trigger hands the trigger to
 * check_trigger_kind, which picks the check for its source and returns the record type behind it,
 * or null where there is none. The resulting TriggerScope holds that type, which steps see as
 * "$record", and whether a person's approval has already been given. That second value decides
 * whether steps that cannot be taken back are accepted, so it is set only for an approval outcome
 * or a state that approvals alone lead to.
 */
#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <vector>

#include "ext/expr/expr_lookups.hpp"
#include "ext/manifest_kinds.hpp"
#include "ext/validate/flow/flow_parts.hpp"

namespace tavoro::ext {
namespace {

// Date triggers look at most a year and a day ahead or back.
constexpr std::int64_t kMaxTriggerDays = 366;

// JSON holds numbers in three forms, and is_number_integer is true for unsigned ones too, so those
// are handled first without a cast to signed. 30 and 30.0 pass; -1, 30.5 and 367 fail. A value
// that is no number fails as well, which check_trigger_days relies on for param defaults.
bool whole_days(const core::Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= kMaxTriggerDays;
  if (value.is_number_integer()) {
    const auto days = value.get<std::int64_t>();
    return days >= 0 && days <= kMaxTriggerDays;
  }
  if (!value.is_number_float()) return false;
  const double days = value.get<double>();
  return days >= 0 && days <= static_cast<double>(kMaxTriggerDays) && std::floor(days) == days;
}

bool holds_text(std::span<const std::string> texts, std::string_view text) {
  return std::ranges::find(texts, text) != texts.end();
}

// The order matters only when several events are set, which check_record_trigger reports before it
// calls this. With no event set the answer is "updated".
std::string trigger_event_word(const Trigger& trigger) {
  if (trigger.date_reached) return "dateReached";
  if (trigger.created) return "created";
  if (trigger.transitioned) return "transitioned";
  return "updated";
}

const RecordType* find_trigger_target(const ValidationContext& context, std::string_view name,
                                      const std::string& event) {
  for (const LinkTarget& target : context.catalogue.link_targets) {
    // The name alone is not enough: the target must also offer this event. A type may be open to
    // "created" and still be refused for "transitioned".
    if (target.id != name || !holds_text(target.triggers, event)) continue;
    return find_record_type(context.trigger_targets, name);
  }
  return nullptr;
}

void refuse_trigger_record(ValidationContext& context, const std::string& pointer,
                           const std::string& name, const std::string& event) {
  std::vector<std::string> offered;
  // The hint lists only targets that offer the same event, so following it does not lead to the
  // same refusal for another type.
  for (const LinkTarget& target : context.catalogue.link_targets) {
    if (holds_text(target.triggers, event)) offered.push_back(target.id);
  }
  Finding finding = new_finding(FindingCode::RefUnresolved, pointer, name);
  finding.hint = offered.empty() ? "Start `" + name + "` on one of this block's types."
                                 : "Start `" + name + "` on one of this block's types or on " +
                                       joined_texts(offered, ", ") + ".";
  context.findings.push_back(std::move(finding));
}

void check_trigger_days(ValidationContext& context, const core::Json& days,
                        const std::string& pointer) {
  constexpr std::string_view kParam = "$param.";
  const std::string max_days = std::to_string(kMaxTriggerDays);
  // Numbers are settled here, so what follows deals only with param references and wrong types.
  if (days.is_number()) {
    if (!whole_days(days)) {
      context.add(FindingCode::TypeMismatch, pointer,
                  "days must be a whole number from 0 to " + max_days);
    }
    return;
  }
  // The string test must come first, because get_ref throws when the JSON value has another type.
  if (!days.is_string() || !days.get_ref<const std::string&>().starts_with(kParam)) {
    context.add(FindingCode::TypeMismatch, pointer,
                "days is a whole number or `$param.<count param>`");
    return;
  }
  const std::string& text = days.get_ref<const std::string&>();
  // "$param.lead_days" gives the id lead_days. The whole rest of the text is the id, so a longer
  // path is looked up as it stands and not split.
  const std::string id = text.substr(kParam.size());
  const Param* param = find_param(context.manifest.params, id);
  if (!param) {
    context.add(FindingCode::RefUnresolved, pointer, text);
  } else if (param->type != ParamType::Count) {
    // The default alone does not bound the param, so a max is required and both must lie in the
    // range. A default of 14 with a max of 60 passes; the same default with no max, or with a max
    // of 400, is reported.
    context.add(FindingCode::RefKindMismatch, pointer, id + " is not a count param");
  } else if (!whole_days(param->default_value) || !param->max || !whole_days(*param->max)) {
    context.add(FindingCode::ParamDefaultOutOfRange, pointer,
                id + " needs a max of at most " + max_days + " days");
  }
}

void check_date_reached(ValidationContext& context, const RecordType& record,
                        const DateReached& date, const std::string& pointer) {
  const Field* field = find_field(record, date.field);
  if (!field) {
    context.add(FindingCode::RefUnresolved, pointer + "/field", record.type + "." + date.field);
  } else {
    // The type and the index are tested separately, so one field can get both findings.
    if (field->type != FieldType::Date) {
      context.add(
          FindingCode::TypeMismatch, pointer + "/field",
          "`" + date.field + "` is " + std::string(word_text(field->type)) + ", not a date");
    }
    // The runs find due records through the index.
    if (!field->index && !field->system) {
      context.add(FindingCode::TypeMismatch, pointer + "/field",
                  "`" + date.field + "` needs index: true to start a date trigger");
    }
  }
  // Checked even when the field is unknown, since the days do not depend on it.
  check_trigger_days(context, date.days, pointer + "/days");
}

const RecordType* check_record_trigger(ValidationContext& context, const Trigger& trigger,
                                       const std::string& pointer) {
  const int events = int{trigger.created.has_value()} + int{trigger.transitioned.has_value()} +
                     int{trigger.updated.has_value()} + int{trigger.date_reached.has_value()};
  // created is an optional flag: the comparison with false holds only when it was written as
  // false, not when it is absent. The check goes on after this finding, so mistakes in the record
  // name and the events are reported in the same pass.
  if (trigger.created == false || events != 1) {
    context.add(FindingCode::TypeMismatch, pointer,
                "a record trigger has exactly one of created: true, transitioned, updated, "
                "dateReached");
  }
  const std::string event = trigger_event_word(trigger);
  const std::string& name = *trigger.record;
  // The manifest's own types come first, so a type of its own hides a target of the same name.
  // Only the second lookup depends on the event.
  const RecordType* record = find_record_type(context.manifest.records, name);
  if (!record) record = find_trigger_target(context, name, event);
  if (!record) {
    refuse_trigger_record(context, pointer + "/record", name, event);
    return nullptr;
  }
  if (trigger.date_reached) {
    check_date_reached(context, *record, *trigger.date_reached, pointer + "/dateReached");
  }
  // A record type without states cannot enter one, so naming a state for it is reported just like
  // an unknown state.
  if (trigger.transitioned &&
      (!record->states || !holds_text(record->states->list, *trigger.transitioned))) {
    context.add(FindingCode::RefUnresolved, pointer + "/transitioned", *trigger.transitioned);
  }
  if (trigger.updated) {
    // The index goes into the pointer, so an unknown second key is reported at "/updated/1". An
    // empty list passes and stands for a change to whichever field, as update_starts reads it.
    for (std::size_t k = 0; k < trigger.updated->size(); ++k) {
      const std::string& key = (*trigger.updated)[k];
      if (!find_field(*record, key)) {
        context.add(FindingCode::RefUnresolved, pointer + "/updated/" + std::to_string(k), key);
      }
    }
  }
  if (trigger.status) {
    context.add(FindingCode::TypeMismatch, pointer + "/status",
                "status belongs to approvalDecided");
  }
  return record;
}

const RecordType* check_approval_trigger(ValidationContext& context, const Trigger& trigger,
                                         const std::string& pointer) {
  // An absent status differs from both words, so leaving it out is reported too.
  if (trigger.status != "approved" && trigger.status != "rejected") {
    context.add(FindingCode::TypeMismatch, pointer + "/status",
                "status must be approved or rejected");
  }
  const RecordType* record = find_record_type(context.manifest.records, *trigger.approval_decided);
  // A known type without an approval is reported but still returned, so steps that use "$record"
  // are checked against its fields.
  if (!record || !record->approval) {
    context.add(FindingCode::RefUnresolved, pointer + "/approvalDecided",
                *trigger.approval_decided);
  }
  return record;
}

// Runs start at most hourly: the minute must be one fixed number.
void check_schedule(ValidationContext& context, const Schedule& schedule,
                    const std::string& pointer) {
  std::istringstream words(schedule.cron);
  std::vector<std::string> fields;
  // Reading by words accepts repeated spaces and yields no empty field, so the minute examined
  // below has at least one character.
  for (std::string field; words >> field;) fields.push_back(field);
  if (fields.size() != 5) {
    context.add(FindingCode::DateFormat, pointer + "/cron", schedule.cron);
  } else {
    bool fixed = true;
    int minute = 0;
    for (const char c : fields.front()) {
      fixed = fixed && c >= '0' && c <= '9' && (minute = minute * 10 + (c - '0')) <= 59;
    }
    if (!fixed) context.add(FindingCode::ScheduleTooFrequent, pointer + "/cron", schedule.cron);
  }
  if (schedule.tz != "book") {
    context.add(FindingCode::DateFormat, pointer + "/tz",
                "tz `" + schedule.tz + "` must be \"book\"");
  }
}

const RecordType* check_manual_trigger(ValidationContext& context, const ManualTrigger& manual,
                                       const std::string& pointer) {
  const Manifest& manifest = context.manifest;
  // A record wins over a view when both are given, and the view is then not looked at.
  if (manual.record) {
    const RecordType* record = find_record_type(manifest.records, *manual.record);
    if (!record) context.add(FindingCode::RefUnresolved, pointer + "/record", *manual.record);
    return record;
  }
  if (!manual.view) {
    context.add(FindingCode::KeyMissing, pointer, "record");
    return nullptr;
  }
  const auto view = std::ranges::find(manifest.views, *manual.view, &View::id);
  if (view == manifest.views.end()) {
    context.add(FindingCode::RefUnresolved, pointer + "/view", *manual.view);
    return nullptr;
  }
  // The view stands for the record type it shows, so steps get the same "$record" as if that type
  // had been named directly.
  return find_record_type(manifest.records, view->record);
}

const RecordType* check_trigger_kind(ValidationContext& context, const Trigger& trigger,
                                     const std::string& pointer) {
  // Tested before the count below, which would otherwise see no source at all and give a less
  // exact finding.
  if (trigger.date_reached && !trigger.record) {
    context.add(FindingCode::KeyMissing, pointer + "/record",
                "dateReached needs the record it reads the date from");
    return nullptr;
  }
  const int kinds = int{trigger.after.has_value()} + int{trigger.record.has_value()} +
                    int{trigger.approval_decided.has_value()} + int{trigger.schedule.has_value()} +
                    int{trigger.manual.has_value()};
  if (kinds != 1) {
    context.add(FindingCode::TypeMismatch, pointer,
                "a trigger has exactly one of after, record, approvalDecided, schedule, manual");
    return nullptr;
  }
  if (trigger.after) {
    // The emits test runs only when check_op_ref added nothing, so a bad reference gets no second
    // finding. An operation that emits nothing could never start the workflow.
    const std::size_t before = context.findings.size();
    check_op_ref(context, pointer + "/after", *trigger.after, false);
    const Op* op = find_op_ref(context.catalogue.ops, *trigger.after);
    if (context.findings.size() == before && op && op->emits.empty()) {
      context.add(FindingCode::TriggerOpNotEmitting, pointer + "/after", *trigger.after);
    }
    // Null here means no record for the steps, not a failure; schedules return it for the same
    // reason.
    return nullptr;
  }
  if (trigger.record) return check_record_trigger(context, trigger, pointer);
  if (trigger.approval_decided) return check_approval_trigger(context, trigger, pointer);
  if (trigger.schedule) {
    check_schedule(context, *trigger.schedule, pointer + "/schedule");
    return nullptr;
  }
  return check_manual_trigger(context, *trigger.manual, pointer + "/manual");
}

// Moving into the state is only ever an approver's decision.
bool approved_by_people(const RecordType* record, const std::string& state) {
  if (!record || !record->states) return false;
  const States& states = *record->states;
  // Undo actions are collected first, since the undo of one transition may be listed before it.
  std::set<std::string> undo_actions;
  for (const Transition& transition : states.transitions) {
    if (transition.undo_action) undo_actions.insert(*transition.undo_action);
  }
  std::size_t into = 0;
  for (const Transition& transition : states.transitions) {
    // Undoing a later move can lead back into the state without a new decision, and that is not
    // held against it. If approve leads to approved by approvals, and pay has the undo action
    // unpay leading back to approved, unpay is skipped and approved still counts as decided by
    // people.
    if (transition.to != state || undo_actions.contains(transition.action)) continue;
    // A single other way in is enough to refuse, because the run cannot tell which way the record
    // came.
    if (transition.by != TransitionBy::Approvals) return false;
    ++into;
  }
  // A state that no counted transition leads to is not approved, so an unknown or initial state
  // gives false.
  return into > 0;
}

}  // namespace

TriggerScope check_trigger(ValidationContext& context, const Trigger& trigger,
                           const std::string& trigger_pointer) {
  TriggerScope scope;
  scope.record = check_trigger_kind(context, trigger, trigger_pointer);
  if (trigger.record) {
    // When the record was not resolved, scope.record is null and approved_by_people answers false,
    // so an invalid trigger does not open the way for steps that need approval.
    scope.approved =
        trigger.transitioned && approved_by_people(scope.record, *trigger.transitioned);
  } else if (trigger.approval_decided) {
    scope.approved = trigger.status == "approved";
  }
  return scope;
}

}  // namespace tavoro::ext
