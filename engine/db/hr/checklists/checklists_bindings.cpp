/*
 * Exposes the checklist functions as named methods that take and return JSON. The table at the end
 * pairs each method name with a body; the body hands its first argument, where it uses one, to the
 * matching function in checklists.hpp and serialises the result. Argument checks and transactions
 * belong to those functions, and a failure leaves through TAVORO_TRY before anything is
 * serialised. No state is kept between calls.
 */
#include "db/hr/checklists/checklists_bindings.hpp"

#include <nlohmann/json.hpp>
#include <vector>

#include "core/result.hpp"
#include "db/hr/checklists/checklists.hpp"

namespace tavoro::db {
namespace {

// The serialiser is a template argument, so one loop serves both tasks and templates. Row order is
// kept, and no rows give an empty array, not null.
template <class Row, core::Json (*Serialize)(const Row&)>
core::Json checklist_json_list(const std::vector<Row>& rows) {
  core::Json out = core::Json::array();
  for (const Row& row : rows) out.push_back(Serialize(row));
  return out;
}

constexpr auto tasks_json = &checklist_json_list<HrTask, serialize_hr_task>;

core::Result<core::Json> hr_tasks_body(BooksContext& books, std::string_view,
                                       std::span<const core::Json> args) {
  const std::vector<HrTask> tasks = TAVORO_TRY(list_hr_tasks(books, argument_at(args, 0)));
  return tasks_json(tasks);
}

// Takes no filter: arguments are ignored and archived versions are listed too.
core::Result<core::Json> hr_checklist_templates_body(BooksContext& books, std::string_view,
                                                     std::span<const core::Json>) {
  const std::vector<ChecklistTemplate> templates = TAVORO_TRY(list_checklist_templates(books));
  return checklist_json_list<ChecklistTemplate, serialize_checklist_template>(templates);
}

core::Result<core::Json> save_checklist_template_body(BooksContext& books, std::string_view,
                                                      std::span<const core::Json> args) {
  const ChecklistTemplate saved = TAVORO_TRY(save_checklist_template(books, argument_at(args, 0)));
  return serialize_checklist_template(saved);
}

core::Result<core::Json> start_checklist_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  const std::vector<HrTask> tasks = TAVORO_TRY(start_checklist_for(books, argument_at(args, 0)));
  return tasks_json(tasks);
}

core::Result<core::Json> complete_hr_task_body(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  const HrTask task = TAVORO_TRY(complete_hr_task(books, argument_at(args, 0)));
  return serialize_hr_task(task);
}

}  // namespace

// Rows stand in alphabetical order of method name. The bodies share one signature, which is why
// some leave parameters unnamed.
BindingTable hr_checklists_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"completeHrTask", complete_hr_task_body},
      {"hrChecklistTemplates", hr_checklist_templates_body},
      {"hrTasks", hr_tasks_body},
      {"saveChecklistTemplate", save_checklist_template_body},
      {"startChecklist", start_checklist_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
