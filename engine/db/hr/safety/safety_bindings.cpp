/*
 * Connects the method names of workplace safety to the functions that carry them out. A call's
 * JSON argument goes through a reader into a typed input, then to the function that does the work,
 * and the result goes through a writer back to JSON. Two templates hold that path, one for methods
 * with a record argument and one for methods with none, and the table at the end fills them in for
 * each name. An error at any step returns at once, so the later steps do not run. The employee's
 * own methods first look up the linked employee and pass that id on.
 */
#include "db/hr/safety/safety_bindings.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/hr/data_export/linked_employee.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/hr/safety/safety.hpp"

namespace tavoro::db {
namespace {

// The dispatcher has applied the method's grant, and the module switch for a
// write, before any of these bodies runs.

// A method of one record argument: read it, act on it, reply with the record.
template <auto Read, auto Act, auto Reply>
core::Result<core::Json> safety_record_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  // Only the first argument is read. Read, Act and Reply are template parameters, so a function
  // whose types do not fit its neighbours fails to compile instead of failing on a call.
  const auto input = TAVORO_TRY(Read(argument_at(args, 0)));
  const auto done = TAVORO_TRY(Act(books, input));
  return Reply(done);
}

// A method that takes no argument and replies with a view.
template <auto View, auto Reply>
core::Result<core::Json> safety_view_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json>) {
  const auto view = TAVORO_TRY(View(books));
  return Reply(view);
}

// Adapts a writer for one item into a writer for a list, so that it can stand as the Reply of
// either template above.
template <class Item, core::Json (*Reply)(const Item&)>
core::Json safety_list_reply(const std::vector<Item>& items) {
  // Starting from an explicit array makes an empty list reply as [] and not as null.
  core::Json out = core::Json::array();
  for (const Item& item : items) out.push_back(Reply(item));
  return out;
}

// Unpacks the general action record into the separate id and note that closing takes. An absent
// note is passed on as empty text, which leaves it to the closing function to accept or refuse it.
core::Result<SafetyIncident> close_incident(BooksContext& books, const HrAction& action) {
  return close_safety_incident(books, action.id, action.note.value_or(""));
}

// The dispatcher's self-service gate has let the caller in; these act on the
// employee linked to them alone.
core::Result<std::vector<MyIncident>> own_incidents(BooksContext& books) {
  const std::string employee_id = TAVORO_TRY(linked_employee_id(books));
  return list_my_incidents(books, employee_id);
}

core::Result<MyIncident> report_own_incident(BooksContext& books, const MyIncidentInput& input) {
  const std::string employee_id = TAVORO_TRY(linked_employee_id(books));
  return report_my_incident(books, employee_id, input);
}

}  // namespace

BindingTable hr_safety_bindings() {
  // Static storage keeps the rows alive after the function returns, so the table handed back can
  // refer to them. The rows stand in alphabetical order of method name.
  static constexpr MethodBinding kBindings[] = {
      {"closeSafetyIncident",
       safety_record_body<read_hr_action, close_incident, safety_incident_json>},
      {"finishSafetyAction",
       safety_record_body<read_safety_action_done, finish_safety_action, safety_action_json>},
      {"getSafetyIncident",
       safety_record_body<require_text_value, get_safety_incident, safety_incident_json>},
      {"investigateSafetyIncident",
       safety_record_body<read_safety_investigation, investigate_safety_incident,
                          safety_incident_json>},
      {"myIncidents",
       safety_view_body<own_incidents, safety_list_reply<MyIncident, my_incident_json>>},
      {"recordInspection",
       safety_record_body<read_inspection_input, record_inspection, inspection_json>},
      {"reportMyIncident",
       safety_record_body<read_my_incident_input, report_own_incident, my_incident_json>},
      {"safetyActions", safety_record_body<read_safety_query, list_safety_actions,
                                           safety_list_reply<SafetyAction, safety_action_json>>},
      {"safetyCommittee", safety_view_body<safety_committee_view, safety_committee_json>},
      {"safetyIncidents",
       safety_record_body<read_safety_query, list_safety_incidents,
                          safety_list_reply<SafetyIncident, safety_incident_json>>},
      {"safetyInspections", safety_view_body<safety_inspections_view, safety_inspections_json>},
      {"safetyOverview", safety_view_body<safety_overview, safety_overview_json>},
      {"saveInspectionTemplate",
       safety_record_body<read_inspection_template_input, save_inspection_template,
                          inspection_template_json>},
      {"saveSafetyAction",
       safety_record_body<read_safety_action_input, save_safety_action, safety_action_json>},
      {"saveSafetyIncident",
       safety_record_body<read_safety_incident_input, save_safety_incident, safety_incident_json>},
      {"saveSafetyMeeting",
       safety_record_body<read_safety_meeting_input, save_safety_meeting, safety_meeting_json>},
      {"saveSafetyMember",
       safety_record_body<read_safety_member_input, save_safety_member, safety_member_json>},
  };
  return kBindings;
}

}  // namespace tavoro::db
