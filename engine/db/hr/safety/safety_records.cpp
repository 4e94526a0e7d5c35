// The safety records read from arguments, strictly (an object of their keys, or
// an array of their values in field order), and written out as replies with
// their members in ascending key order.
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/enum_words.hpp"
#include "db/hr/safety/safety.hpp"
#include "db/payroll/payroll_text.hpp"

namespace tavoro::db {

using core::as_bool;
using core::as_date;
using core::as_int;
using core::as_text;
using core::member;
using core::Presence;

// Holds one field table per argument record and one writer per reply. Each read_ function names a
// record type and leaves the work to core::read_checked_record; the record_fields overload for
// that type's RecordTag ties each key to a member and a converter. On the way out, the writers in
// the unnamed namespace turn the input records back into JSON, and the public writers for stored
// records nest that under "input" beside the record's other values. A key is therefore spelled
// separately for reading and for writing, so renaming one means changing both places.
constexpr auto record_fields(core::RecordTag<SafetyQuery>) {
  using R = SafetyQuery;
  return core::list_fields(member<&R::from, as_date>("from"), member<&R::to, as_date>("to"),
                           member<&R::status, as_text>("status"),
                           member<&R::source_kind, as_text>("sourceKind"),
                           member<&R::source_id, as_text>("sourceId"));
}

// The order of the entries is part of the contract, because an array argument is matched by place:
// id is first, title fourth, dueOn sixth. A field inserted in the middle would shift every value
// after it for callers that send arrays, while callers that send objects would not notice.
constexpr auto record_fields(core::RecordTag<SafetyActionInput>) {
  using R = SafetyActionInput;
  return core::list_fields(
      member<&R::id, as_text>("id"), member<&R::source_kind, as_text>("sourceKind"),
      member<&R::source_id, as_text>("sourceId"), member<&R::title, as_text>("title"),
      member<&R::owner_employee_id, as_text>("ownerEmployeeId"),
      member<&R::due_on, as_date>("dueOn"), member<&R::note, as_text>("note", Presence::Optional));
}

constexpr auto record_fields(core::RecordTag<SafetyActionDone>) {
  using R = SafetyActionDone;
  return core::list_fields(member<&R::id, as_text>("id"),
                           member<&R::cancelled, as_bool>("cancelled", Presence::Optional),
                           member<&R::note, as_text>("note", Presence::Optional));
}

// Four optional fields stand in the middle, at places 10 to 13 (injury, treatment, daysLost,
// witnesses), so in array form the two notification dates are values 14 and 15. The converters for
// kind and severity take plain text, and this table lists no allowed words for them.
constexpr auto record_fields(core::RecordTag<SafetyIncidentInput>) {
  using R = SafetyIncidentInput;
  return core::list_fields(
      member<&R::id, as_text>("id"), member<&R::occurred_on, as_date>("occurredOn"),
      member<&R::occurred_time, as_text>("occurredTime"), member<&R::location, as_text>("location"),
      member<&R::kind, as_text>("kind"), member<&R::severity, as_text>("severity"),
      member<&R::description, as_text>("description"),
      member<&R::employee_id, as_text>("employeeId"),
      member<&R::person_name, as_text>("personName"),
      member<&R::injury, as_text>("injury", Presence::Optional),
      member<&R::treatment, as_text>("treatment", Presence::Optional),
      member<&R::days_lost, as_int<std::uint32_t>>("daysLost", Presence::Optional),
      member<&R::witnesses, as_text>("witnesses", Presence::Optional),
      member<&R::authority_notified_on, as_date>("authorityNotifiedOn"),
      member<&R::insurer_notified_on, as_date>("insurerNotifiedOn"));
}

// Shares daysLost and the two notification dates with SafetyIncidentInput under the same keys, but
// here daysLost is not marked optional, so an investigation has to state it, even when it is 0.
constexpr auto record_fields(core::RecordTag<SafetyInvestigation>) {
  using R = SafetyInvestigation;
  return core::list_fields(
      member<&R::id, as_text>("id"), member<&R::root_cause, as_text>("rootCause"),
      member<&R::findings, as_text>("findings"), member<&R::investigator, as_text>("investigator"),
      member<&R::days_lost, as_int<std::uint32_t>>("daysLost"),
      member<&R::authority_notified_on, as_date>("authorityNotifiedOn"),
      member<&R::insurer_notified_on, as_date>("insurerNotifiedOn"));
}

// A narrower form than SafetyIncidentInput: it has no key for an id, a severity, an employee or
// the notification dates, so a caller cannot supply those through this record.
constexpr auto record_fields(core::RecordTag<MyIncidentInput>) {
  using R = MyIncidentInput;
  return core::list_fields(
      member<&R::occurred_on, as_date>("occurredOn"),
      member<&R::occurred_time, as_text>("occurredTime"), member<&R::location, as_text>("location"),
      member<&R::kind, as_text>("kind"), member<&R::description, as_text>("description"),
      member<&R::injured, as_bool>("injured", Presence::Optional),
      member<&R::injury, as_text>("injury", Presence::Optional),
      member<&R::witnesses, as_text>("witnesses", Presence::Optional));
}

constexpr auto record_fields(core::RecordTag<SafetyMemberInput>) {
  using R = SafetyMemberInput;
  return core::list_fields(
      member<&R::id, as_text>("id"), member<&R::employee_id, as_text>("employeeId"),
      member<&R::role, as_text>("role"), member<&R::represents, as_text>("represents"),
      member<&R::from_on, as_date>("fromOn"), member<&R::until_on, as_date>("untilOn"));
}

constexpr auto record_fields(core::RecordTag<SafetyMeetingInput>) {
  using R = SafetyMeetingInput;
  return core::list_fields(member<&R::id, as_text>("id"), member<&R::held_on, as_date>("heldOn"),
                           member<&R::attendee_ids, core::as_text_list>("attendeeIds"),
                           member<&R::agenda, as_text>("agenda", Presence::Optional),
                           member<&R::minutes, as_text>("minutes", Presence::Optional));
}

// The items are a list of texts inside one field, so in array form the whole list takes a single
// place, the fourth, and does not spread over the places after it.
constexpr auto record_fields(core::RecordTag<InspectionTemplateInput>) {
  using R = InspectionTemplateInput;
  return core::list_fields(member<&R::id, as_text>("id"), member<&R::name, as_text>("name"),
                           member<&R::area, as_text>("area", Presence::Optional),
                           member<&R::items, core::as_text_list>("items"),
                           member<&R::every, as_text>("every"),
                           member<&R::starts_on, as_date>("startsOn"),
                           member<&R::archived, as_bool>("archived", Presence::Optional));
}

// Also the element type of the results list in InspectionInput, so a change to these keys or their
// order changes what that larger argument accepts.
constexpr auto record_fields(core::RecordTag<InspectionResult>) {
  using R = InspectionResult;
  return core::list_fields(member<&R::item, as_text>("item"), member<&R::ok, as_bool>("ok"),
                           member<&R::note, as_text>("note", Presence::Optional));
}

constexpr auto record_fields(core::RecordTag<InspectionInput>) {
  using R = InspectionInput;
  // Nested reading: as_list walks the results and as_record applies the InspectionResult table to
  // each entry. The templateId is what ties the inspection to its checklist, and no id of the
  // inspection itself is read.
  return core::list_fields(
      member<&R::template_id, as_text>("templateId"), member<&R::done_on, as_date>("doneOn"),
      member<&R::inspector, as_text>("inspector"),
      member<&R::results, core::as_list<core::as_record<InspectionResult>>>("results"),
      member<&R::findings, as_text>("findings", Presence::Optional));
}

core::Result<SafetyQuery> read_safety_query(const core::Json& argument) {
  // Only the query accepts null, which stands for a default-built SafetyQuery, the same value
  // safety_overview uses to list incidents. The other readers hand a null on to the record reader
  // like any other argument.
  if (argument.is_null()) return SafetyQuery{};
  return core::read_checked_record<SafetyQuery>(argument);
}

core::Result<SafetyActionInput> read_safety_action_input(const core::Json& argument) {
  return core::read_checked_record<SafetyActionInput>(argument);
}

core::Result<SafetyActionDone> read_safety_action_done(const core::Json& argument) {
  return core::read_checked_record<SafetyActionDone>(argument);
}

core::Result<SafetyIncidentInput> read_safety_incident_input(const core::Json& argument) {
  return core::read_checked_record<SafetyIncidentInput>(argument);
}

core::Result<SafetyInvestigation> read_safety_investigation(const core::Json& argument) {
  return core::read_checked_record<SafetyInvestigation>(argument);
}

core::Result<MyIncidentInput> read_my_incident_input(const core::Json& argument) {
  return core::read_checked_record<MyIncidentInput>(argument);
}

core::Result<SafetyMemberInput> read_safety_member_input(const core::Json& argument) {
  return core::read_checked_record<SafetyMemberInput>(argument);
}

core::Result<SafetyMeetingInput> read_safety_meeting_input(const core::Json& argument) {
  return core::read_checked_record<SafetyMeetingInput>(argument);
}

core::Result<InspectionTemplateInput> read_inspection_template_input(const core::Json& argument) {
  return core::read_checked_record<InspectionTemplateInput>(argument);
}

core::Result<InspectionInput> read_inspection_input(const core::Json& argument) {
  return core::read_checked_record<InspectionInput>(argument);
}

// ---- replies ---------------------------------------------------------------------
// Members are set in ascending byte order of their keys (capitals first).

namespace {

// The shared warning form, with its members in the key order of these replies.
core::Json safety_warnings_json(const std::vector<HrWarning>& warnings) {
  // Started as an array so that a record without warnings gives [] in the reply. A default-built
  // Json is null and would stay null if the loop never ran.
  core::Json out = core::Json::array();
  for (const HrWarning& warning : warnings) {
    // Kept as a non-const local because the lookups below use operator[]; on a non-const object a
    // missing key yields null instead of being undefined behaviour. Just the four members named
    // here are copied, so a member added to hr_warning_to_json does not reach these replies until
    // it is listed here as well.
    core::Json one = hr_warning_to_json(warning);
    out.push_back(core::Json{{"code", one["code"]},
                             {"law", one["law"]},
                             {"overridable", one["overridable"]},
                             {"text", one["text"]}});
  }
  return out;
}

// Writes the items in the order they come, with no sorting or filtering, and gives [] for an empty
// list. Because the writer is passed by name, it has to be declared above the function that passes
// it, which is why element writers stand before the writers of their containers.
template <class Item, class Write>
core::Json safety_list_json(const std::vector<Item>& items, Write write) {
  core::Json out = core::Json::array();
  for (const Item& item : items) out.push_back(write(item));
  return out;
}

// Shows the byte order at work: sourceId comes before sourceKind because 'I' sorts before 'K'.
// Members held as optional text go through optional_text_json, the others are assigned directly; a
// new member needs the matching form as well as its sorted place.
core::Json safety_action_input_json(const SafetyActionInput& input) {
  core::Json out = core::Json::object();
  out["dueOn"] = input.due_on;
  out["id"] = optional_text_json(input.id);
  out["note"] = input.note;
  out["ownerEmployeeId"] = optional_text_json(input.owner_employee_id);
  out["sourceId"] = optional_text_json(input.source_id);
  out["sourceKind"] = input.source_kind;
  out["title"] = input.title;
  return out;
}

core::Json incident_input_json(const SafetyIncidentInput& input) {
  core::Json out = core::Json::object();
  // The optional members here are the two notification dates, the employee, the id, the time and
  // the person's name. The injury, treatment and witnesses are plain text, so when nothing was
  // given they are written as an empty text, not as null.
  out["authorityNotifiedOn"] = optional_text_json(input.authority_notified_on);
  out["daysLost"] = input.days_lost;
  out["description"] = input.description;
  out["employeeId"] = optional_text_json(input.employee_id);
  out["id"] = optional_text_json(input.id);
  out["injury"] = input.injury;
  out["insurerNotifiedOn"] = optional_text_json(input.insurer_notified_on);
  out["kind"] = input.kind;
  out["location"] = input.location;
  out["occurredOn"] = input.occurred_on;
  out["occurredTime"] = optional_text_json(input.occurred_time);
  out["personName"] = optional_text_json(input.person_name);
  out["severity"] = input.severity;
  out["treatment"] = input.treatment;
  out["witnesses"] = input.witnesses;
  return out;
}

core::Json committee_member_input_json(const SafetyMemberInput& input) {
  core::Json out = core::Json::object();
  out["employeeId"] = input.employee_id;
  out["fromOn"] = input.from_on;
  out["id"] = optional_text_json(input.id);
  out["represents"] = input.represents;
  out["role"] = input.role;
  out["untilOn"] = optional_text_json(input.until_on);
  return out;
}

core::Json committee_meeting_input_json(const SafetyMeetingInput& input) {
  core::Json out = core::Json::object();
  out["agenda"] = input.agenda;
  // The parentheses matter: with braces, the JSON library would take the list as one element of a
  // new array and give [["a","b"]] instead of ["a","b"]. An empty list is written as [].
  out["attendeeIds"] = core::Json(input.attendee_ids);
  out["heldOn"] = input.held_on;
  out["id"] = optional_text_json(input.id);
  out["minutes"] = input.minutes;
  return out;
}

core::Json checklist_input_json(const InspectionTemplateInput& input) {
  core::Json out = core::Json::object();
  out["archived"] = input.archived;
  out["area"] = input.area;
  out["every"] = input.every;
  out["id"] = optional_text_json(input.id);
  out["items"] = core::Json(input.items);
  out["name"] = input.name;
  out["startsOn"] = input.starts_on;
  return out;
}

core::Json inspection_result_json(const InspectionResult& result) {
  core::Json out = core::Json::object();
  out["item"] = result.item;
  out["note"] = result.note;
  out["ok"] = result.ok;
  return out;
}

core::Json inspection_input_json(const InspectionInput& input) {
  core::Json out = core::Json::object();
  out["doneOn"] = input.done_on;
  out["findings"] = input.findings;
  out["inspector"] = input.inspector;
  // Each result goes through inspection_result_json, so the entries keep the order of the input,
  // and every one carries a note member even if the caller left the note out.
  out["results"] = safety_list_json(input.results, inspection_result_json);
  out["templateId"] = input.template_id;
  return out;
}

}  // namespace

// The reply holds the id twice: the stored id here and the optional one inside "input", which is
// the form that safety_action_input_json writes back. The overdue flag is copied from the record,
// not worked out here from the due date.
core::Json safety_action_json(const SafetyAction& action) {
  core::Json out = core::Json::object();
  out["doneOn"] = optional_text_json(action.done_on);
  out["id"] = action.id;
  out["input"] = safety_action_input_json(action.input);
  out["overdue"] = action.overdue;
  out["ownerName"] = optional_text_json(action.owner_name);
  // The word is looked up in kActionStatusWords, so the spelling in the reply follows that table
  // and a new status needs a word there.
  out["status"] = core::enum_word(kActionStatusWords, action.status);
  return out;
}

core::Json safety_incident_json(const SafetyIncident& incident) {
  core::Json out = core::Json::object();
  out["actions"] = safety_list_json(incident.actions, safety_action_json);
  out["closedOn"] = optional_text_json(incident.closed_on);
  out["findings"] = incident.findings;
  // The flag is only reported. This writer masks nothing, so the injury and treatment inside
  // "input" go out exactly as the record holds them, and whatever is to be withheld must be
  // blanked before the record gets here.
  out["healthHidden"] = incident.health_hidden;
  out["id"] = incident.id;
  out["input"] = incident_input_json(incident.input);
  out["investigator"] = incident.investigator;
  out["openActions"] = incident.open_actions;
  out["person"] = optional_text_json(incident.person);
  out["reportedBy"] = incident.reported_by;
  out["reportedOn"] = incident.reported_on;
  out["rootCause"] = incident.root_cause;
  out["status"] = core::enum_word(kIncidentStatusWords, incident.status);
  out["warnings"] = safety_warnings_json(incident.warnings);
  return out;
}

// Flat, with no nested input: severity, the person, the findings, the actions and the warnings
// have no member here, so they do not reach this reply. The status uses the same word table as
// safety_incident_json, which keeps the two replies alike in wording.
core::Json my_incident_json(const MyIncident& incident) {
  core::Json out = core::Json::object();
  out["description"] = incident.description;
  out["id"] = incident.id;
  out["kind"] = incident.kind;
  out["location"] = incident.location;
  out["occurredOn"] = incident.occurred_on;
  out["reportedOn"] = incident.reported_on;
  out["status"] = core::enum_word(kIncidentStatusWords, incident.status);
  return out;
}

core::Json safety_member_json(const SafetyMember& member) {
  core::Json out = core::Json::object();
  out["current"] = member.current;
  out["id"] = member.id;
  out["input"] = committee_member_input_json(member.input);
  out["name"] = member.name;
  return out;
}

core::Json safety_meeting_json(const SafetyMeeting& meeting) {
  core::Json out = core::Json::object();
  out["id"] = meeting.id;
  out["input"] = committee_meeting_input_json(meeting.input);
  out["openActions"] = meeting.open_actions;
  return out;
}

core::Json safety_committee_json(const SafetyCommittee& committee) {
  core::Json out = core::Json::object();
  out["headcount"] = committee.headcount;
  out["meetings"] = safety_list_json(committee.meetings, safety_meeting_json);
  out["members"] = safety_list_json(committee.members, safety_member_json);
  out["nextMeetingDue"] = optional_text_json(committee.next_meeting_due);
  // Tests whether a value is present, not whether it is zero: a stored 0 is written as 0 and only
  // an absent value becomes null. Both arms are wrapped in Json because the conditional operator
  // needs one common type.
  out["requiredFrom"] =
      committee.required_from ? core::Json(*committee.required_from) : core::Json(nullptr);
  out["warnings"] = safety_warnings_json(committee.warnings);
  return out;
}

core::Json inspection_template_json(const InspectionTemplate& checklist) {
  core::Json out = core::Json::object();
  out["due"] = checklist.due;
  out["id"] = checklist.id;
  out["input"] = checklist_input_json(checklist.input);
  out["lastDoneOn"] = optional_text_json(checklist.last_done_on);
  // Assigned directly, unlike lastDoneOn above, which is optional text: a checklist may have no
  // last inspection, but its next due date is a plain member.
  out["nextDueOn"] = checklist.next_due_on;
  return out;
}

core::Json inspection_json(const Inspection& inspection) {
  core::Json out = core::Json::object();
  out["id"] = inspection.id;
  out["input"] = inspection_input_json(inspection.input);
  // Both counts are taken from the record as they are; the issues are not recounted from the
  // results written inside "input".
  out["issues"] = inspection.issues;
  out["openActions"] = inspection.open_actions;
  out["templateName"] = inspection.template_name;
  return out;
}

core::Json safety_inspections_json(const SafetyInspections& view) {
  core::Json out = core::Json::object();
  out["recent"] = safety_list_json(view.recent, inspection_json);
  out["templates"] = safety_list_json(view.templates, inspection_template_json);
  return out;
}

// Writes what safety_overview filled in, without adding or checking anything. A new figure needs a
// member in SafetyOverview, a step there that sets it and a line here at its sorted place;
// openIncidents, for example, stands before overdueActions because 'p' sorts before 'v'.
core::Json safety_overview_json(const SafetyOverview& overview) {
  core::Json out = core::Json::object();
  out["committeeNeeded"] = overview.committee_needed;
  out["inspectionsDue"] = overview.inspections_due;
  out["nextMeetingDue"] = optional_text_json(overview.next_meeting_due);
  out["noticesDue"] = overview.notices_due;
  out["openActions"] = overview.open_actions;
  out["openIncidents"] = overview.open_incidents;
  out["overdueActions"] = overview.overdue_actions;
  return out;
}

}  // namespace tavoro::db
