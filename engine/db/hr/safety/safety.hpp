// Workplace health and safety: the accident and incident register with its
// investigations, the corrective actions raised from incidents, inspections and
// committee meetings, the safety and health committee with its meetings, the
// inspection checklists and the inspections walked from them, and the figures
// of the safety screen. Employees report their own incidents and see only those.
//
// Every write runs its checks before its write transaction opens, then stores
// its rows and one audit event together and replies with the record read back
// as a later read gives it. The statutory warnings (the notice due to the area
// occupational safety and health officer, the committee a business of its size
// must have, the committee's quarterly meeting) are worked out on every read and
// never stored. Every "not after today" and "due" rule reckons today in the
// book's own time zone.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/employees/hr_warning.hpp"

namespace tavoro::db {

// ---- words ----------------------------------------------------------------------

inline constexpr std::array<std::string_view, 6> kIncidentKindWords{
    "injury", "near_miss", "illness", "property_damage", "dangerous_occurrence", "other"};
inline constexpr std::array<std::string_view, 5> kIncidentSeverityWords{
    "none", "first_aid", "lost_time", "serious", "fatal"};

enum class IncidentStatus : std::uint8_t { Reported, Investigating, Closed };
inline constexpr std::array<std::string_view, 3> kIncidentStatusWords{"reported", "investigating",
                                                                      "closed"};

enum class ActionStatus : std::uint8_t { Open, Done, Cancelled };
inline constexpr std::array<std::string_view, 3> kActionStatusWords{"open", "done", "cancelled"};
inline constexpr std::array<std::string_view, 4> kActionSourceWords{"incident", "inspection",
                                                                    "meeting", "other"};

inline constexpr std::array<std::string_view, 3> kCommitteeRoleWords{"chair", "secretary",
                                                                     "member"};
inline constexpr std::array<std::string_view, 2> kCommitteeSideWords{"management", "workers"};

inline constexpr std::array<std::string_view, 4> kInspectionEveryWords{"week", "month", "quarter",
                                                                       "year"};

// ---- the filter of the incident and action lists ---------------------------------

// Incidents use from, to and status; actions use status, sourceKind and sourceId.
struct SafetyQuery {
  std::optional<std::string> from{};
  std::optional<std::string> to{};
  std::optional<std::string> status{};
  std::optional<std::string> source_kind{};
  std::optional<std::string> source_id{};

  bool operator==(const SafetyQuery&) const = default;
};

// Null is the empty query; else the input check and the record.
core::Result<SafetyQuery> read_safety_query(const core::Json& argument);

// ---- corrective actions ------------------------------------------------------------

struct SafetyActionInput {
  std::optional<std::string> id{};
  std::string source_kind{};
  std::optional<std::string> source_id{};
  std::string title{};
  std::optional<std::string> owner_employee_id{};
  std::string due_on{};
  std::string note{};

  bool operator==(const SafetyActionInput&) const = default;
};

struct SafetyAction {
  std::string id{};
  SafetyActionInput input{};  // input.id is the action's id
  ActionStatus status = ActionStatus::Open;
  std::optional<std::string> owner_name{};
  std::optional<std::string> done_on{};
  bool overdue = false;  // open and due before today

  bool operator==(const SafetyAction&) const = default;
};

struct SafetyActionDone {
  std::string id{};
  bool cancelled = false;
  std::string note{};

  bool operator==(const SafetyActionDone&) const = default;
};

core::Result<SafetyActionInput> read_safety_action_input(const core::Json& argument);
core::Result<SafetyActionDone> read_safety_action_done(const core::Json& argument);

// Open actions first, then by due date and id; at most 5,000.
core::Result<std::vector<SafetyAction>> list_safety_actions(BooksContext& books,
                                                            const SafetyQuery& query);
// NOT_FOUND "Action not found".
core::Result<SafetyAction> get_safety_action(BooksContext& books, std::string_view id);
core::Result<SafetyAction> save_safety_action(BooksContext& books, const SafetyActionInput& input);
core::Result<SafetyAction> finish_safety_action(BooksContext& books, const SafetyActionDone& done);

core::Json safety_action_json(const SafetyAction& action);

// ---- incidents ---------------------------------------------------------------------

struct SafetyIncidentInput {
  std::optional<std::string> id{};
  std::string occurred_on{};
  std::optional<std::string> occurred_time{};  // "HH:MM"
  std::string location{};
  std::string kind{};
  std::string severity{};
  std::string description{};
  std::optional<std::string> employee_id{};  // the person involved, when on staff
  std::optional<std::string> person_name{};  // the person involved, when not
  std::string injury{};                      // health data
  std::string treatment{};                   // health data
  std::uint32_t days_lost = 0;
  std::string witnesses{};
  std::optional<std::string> authority_notified_on{};
  std::optional<std::string> insurer_notified_on{};

  bool operator==(const SafetyIncidentInput&) const = default;
};

struct SafetyIncident {
  std::string id{};
  SafetyIncidentInput input{};  // injury and treatment blank when health_hidden
  IncidentStatus status = IncidentStatus::Reported;
  std::string reported_on{};
  std::string reported_by{};  // the recording actor's name
  bool health_hidden = false;
  std::optional<std::string> person{};
  std::string root_cause{};
  std::string findings{};
  std::string investigator{};
  std::optional<std::string> closed_on{};
  std::uint32_t open_actions = 0;
  std::vector<SafetyAction> actions{};  // filled by get_safety_incident alone
  std::vector<HrWarning> warnings{};

  bool operator==(const SafetyIncident&) const = default;
};

struct SafetyInvestigation {
  std::string id{};
  std::string root_cause{};
  std::string findings{};
  std::string investigator{};
  std::optional<std::uint32_t> days_lost{};
  std::optional<std::string> authority_notified_on{};
  std::optional<std::string> insurer_notified_on{};

  bool operator==(const SafetyInvestigation&) const = default;
};

core::Result<SafetyIncidentInput> read_safety_incident_input(const core::Json& argument);
core::Result<SafetyInvestigation> read_safety_investigation(const core::Json& argument);

// Newest occurrence first (a time of day before none), then id; at most 5,000.
core::Result<std::vector<SafetyIncident>> list_safety_incidents(BooksContext& books,
                                                                const SafetyQuery& query);
// With its corrective actions; NOT_FOUND "Incident not found".
core::Result<SafetyIncident> get_safety_incident(BooksContext& books, std::string_view id);

// The rules every report passes, staff's and an employee's alike.
core::Status check_incident_input(BooksContext& books, const SafetyIncidentInput& input);

// A new report (no id) or a correction of an open one.
core::Result<SafetyIncident> save_safety_incident(BooksContext& books,
                                                  const SafetyIncidentInput& input);
core::Result<SafetyIncident> investigate_safety_incident(BooksContext& books,
                                                         const SafetyInvestigation& investigation);
// The note is not kept. Closing a closed incident answers it as it is.
core::Result<SafetyIncident> close_safety_incident(BooksContext& books, std::string_view id,
                                                   std::string_view note);

core::Json safety_incident_json(const SafetyIncident& incident);

// ---- an employee's own reports -----------------------------------------------------

struct MyIncidentInput {
  std::string occurred_on{};
  std::optional<std::string> occurred_time{};
  std::string location{};
  std::string kind{};
  std::string description{};
  bool injured = false;
  std::string injury{};
  std::string witnesses{};

  bool operator==(const MyIncidentInput&) const = default;
};

// What an employee sees of a report they made: no severity, health data or
// investigation.
struct MyIncident {
  std::string id{};
  std::string occurred_on{};
  std::string kind{};
  std::string location{};
  std::string description{};
  IncidentStatus status = IncidentStatus::Reported;
  std::string reported_on{};

  bool operator==(const MyIncident&) const = default;
};

core::Result<MyIncidentInput> read_my_incident_input(const core::Json& argument);

// The reports the employee filed themselves (not those HR recorded about them),
// newest occurrence first, at most 200.
core::Result<std::vector<MyIncident>> list_my_incidents(BooksContext& books,
                                                        std::string_view employee_id);
// Needs the safety module; the employee's own injury needs no health grant.
core::Result<MyIncident> report_my_incident(BooksContext& books, std::string_view employee_id,
                                            const MyIncidentInput& input);

core::Json my_incident_json(const MyIncident& incident);

// ---- the committee -------------------------------------------------------------------

struct SafetyMemberInput {
  std::optional<std::string> id{};
  std::string employee_id{};
  std::string role{};
  std::string represents{};
  std::string from_on{};
  std::optional<std::string> until_on{};

  bool operator==(const SafetyMemberInput&) const = default;
};

struct SafetyMember {
  std::string id{};
  SafetyMemberInput input{};
  std::string name{};
  bool current = false;  // the term covers today

  bool operator==(const SafetyMember&) const = default;
};

struct SafetyMeetingInput {
  std::optional<std::string> id{};
  std::string held_on{};
  std::vector<std::string> attendee_ids{};  // membership ids
  std::string agenda{};
  std::string minutes{};

  bool operator==(const SafetyMeetingInput&) const = default;
};

struct SafetyMeeting {
  std::string id{};
  SafetyMeetingInput input{};
  std::uint32_t open_actions = 0;

  bool operator==(const SafetyMeeting&) const = default;
};

// The committee view's warning that the business needs a committee it lacks.
inline constexpr std::string_view kCommitteeMissingWarning = "safety_committee_missing";

struct SafetyCommittee {
  std::vector<SafetyMember> members{};    // chairs, secretaries, members; by name, id
  std::vector<SafetyMeeting> meetings{};  // the latest 200, newest first
  std::uint32_t headcount = 0;            // employed today
  std::optional<std::uint32_t> required_from{};
  std::optional<std::string> next_meeting_due{};
  std::vector<HrWarning> warnings{};

  bool operator==(const SafetyCommittee&) const = default;
};

core::Result<SafetyMemberInput> read_safety_member_input(const core::Json& argument);
core::Result<SafetyMeetingInput> read_safety_meeting_input(const core::Json& argument);

core::Result<SafetyCommittee> safety_committee_view(BooksContext& books);
core::Result<SafetyMember> save_safety_member(BooksContext& books, const SafetyMemberInput& input);
core::Result<SafetyMeeting> save_safety_meeting(BooksContext& books,
                                                const SafetyMeetingInput& input);

core::Json safety_member_json(const SafetyMember& member);
core::Json safety_meeting_json(const SafetyMeeting& meeting);
core::Json safety_committee_json(const SafetyCommittee& committee);

// ---- inspections ---------------------------------------------------------------------

struct InspectionTemplateInput {
  std::optional<std::string> id{};
  std::string name{};
  std::string area{};
  std::vector<std::string> items{};
  std::string every{};
  std::string starts_on{};
  bool archived = false;

  bool operator==(const InspectionTemplateInput&) const = default;
};

struct InspectionTemplate {
  std::string id{};
  InspectionTemplateInput input{};
  std::optional<std::string> last_done_on{};
  std::string next_due_on{};
  bool due = false;  // not archived and next due on or before today

  bool operator==(const InspectionTemplate&) const = default;
};

struct InspectionResult {
  std::string item{};
  bool ok = false;
  std::string note{};

  bool operator==(const InspectionResult&) const = default;
};

struct InspectionInput {
  std::string template_id{};
  std::string done_on{};
  std::string inspector{};
  std::vector<InspectionResult> results{};
  std::string findings{};

  bool operator==(const InspectionInput&) const = default;
};

struct Inspection {
  std::string id{};
  InspectionInput input{};
  std::string template_name{};
  std::uint32_t issues = 0;  // failed checks
  std::uint32_t open_actions = 0;

  bool operator==(const Inspection&) const = default;
};

struct SafetyInspections {
  std::vector<InspectionTemplate> templates{};  // active first, by name, id
  std::vector<Inspection> recent{};             // the latest 200, newest first

  bool operator==(const SafetyInspections&) const = default;
};

core::Result<InspectionTemplateInput> read_inspection_template_input(const core::Json& argument);
core::Result<InspectionInput> read_inspection_input(const core::Json& argument);

// When the checklist is next due: its start until first inspected, then a week,
// a month, a quarter or a year after the latest inspection.
core::Result<std::string> inspection_next_due(std::string_view every, std::string_view starts_on,
                                              const std::optional<std::string>& last_done_on);

core::Result<SafetyInspections> safety_inspections_view(BooksContext& books);
core::Result<InspectionTemplate> save_inspection_template(BooksContext& books,
                                                          const InspectionTemplateInput& input);
core::Result<Inspection> record_inspection(BooksContext& books, const InspectionInput& input);

core::Json inspection_template_json(const InspectionTemplate& checklist);
core::Json inspection_json(const Inspection& inspection);
core::Json safety_inspections_json(const SafetyInspections& view);

// ---- the safety screen's figures -------------------------------------------------------

struct SafetyOverview {
  std::uint32_t open_incidents = 0;
  std::uint32_t notices_due = 0;  // incidents carrying the officer's notice warning
  std::uint32_t open_actions = 0;
  std::uint32_t overdue_actions = 0;
  std::uint32_t inspections_due = 0;
  std::optional<std::string> next_meeting_due{};
  bool committee_needed = false;

  bool operator==(const SafetyOverview&) const = default;
};

core::Result<SafetyOverview> safety_overview(BooksContext& books);
core::Json safety_overview_json(const SafetyOverview& overview);

}  // namespace tavoro::db
