// Onboarding and offboarding checklists: versioned templates of items (a title,
// who it is for, days after a starting date), and the HR tasks a start turns
// them into. Task ids come from what they describe, so starting the same
// checklist again, here or on another device, makes nothing new.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

enum class AssigneeKind { Role, Person, Manager, Employee };

// Who an item or task is for; `id` names the role or person and only those.
struct HrAssignee {
  AssigneeKind kind = AssigneeKind::Role;
  std::optional<std::string> id{};

  bool operator==(const HrAssignee&) const = default;
};

struct ChecklistItem {
  std::string title{};
  HrAssignee assignee{};
  std::int32_t due_days = 0;  // after the starting date; negative is before it

  bool operator==(const ChecklistItem&) const = default;
};

struct ChecklistTemplate {
  std::optional<std::string> id{};
  std::string kind{};
  std::string name{};
  std::uint32_t version = 1;
  std::optional<std::string> supersedes_id{};
  std::vector<ChecklistItem> items{};
  std::optional<std::string> first_used_at{};
  bool archived = false;
};

struct HrTask {
  std::string id{};
  std::string employee_id{};
  std::string source{};
  std::optional<std::string> source_id{};
  std::string title{};
  HrAssignee assignee{};
  std::optional<std::string> due_on{};
  std::string status{};
  std::string note{};
  std::optional<std::string> done_by{};
  std::optional<std::string> done_at{};
};

struct StartChecklistInput {
  std::string employee_id{};
  std::string template_id{};
  std::optional<std::string> source_id{};
};

struct CompleteHrTaskInput {
  std::string id{};
  std::string status{};
  std::string note{};
};

// The role the default items are for.
inline constexpr std::string_view kDefaultAssigneeRole = "HR";

// {"kind":"role","id":"HR"} or {"kind":"manager"}; also read as [kind, id].
// A role or person without an id, or a manager or employee with one, is the
// fields error.
core::Result<HrAssignee> read_hr_assignee(const core::Json& value);
core::Json serialize_hr_assignee(const HrAssignee& assignee);

// The argument of saveChecklistTemplate: an object or the eight values in order.
core::Result<ChecklistTemplate> read_checklist_template_input(const core::Json& argument);

// The compact JSON array items_json keeps: title, assignee, dueDays.
core::Result<std::string> write_checklist_items(std::span<const ChecklistItem> items);

core::Json serialize_checklist_template(const ChecklistTemplate& checklist);
core::Json serialize_hr_task(const HrTask& task);

// Rows of SELECT * on the two tables; a row that does not read back is
// STORAGE_ERROR (a malformed due date, the date error).
core::Result<ChecklistTemplate> read_checklist_template_row(const RowMap& row);
core::Result<HrTask> read_hr_task_row(const RowMap& row);

// NOT_FOUND "Checklist not found" / "Task not found".
core::Result<ChecklistTemplate> load_checklist_template(BooksContext& books,
                                                        std::string_view template_id);
core::Result<HrTask> load_hr_task(BooksContext& books, std::string_view task_id);
core::Result<std::vector<HrTask>> load_hr_tasks(BooksContext& books,
                                                std::span<const std::string> task_ids);

// "hrt:<kind>-default", inserted with the statutory first steps unless a row of
// that id is there already, which is kept as it stands even when a client saved
// it first. Runs inside the caller's write; no audit of its own.
core::Result<std::string> ensure_default_checklist(BooksContext& books, std::string_view kind);

// One task per item, dated from `start_date`; existing tasks are left as they
// stand and returned. Stamps the template's first use. Runs inside the caller's
// write; no audit of its own.
core::Result<std::vector<HrTask>> start_checklist(BooksContext& books, std::string_view employee_id,
                                                  std::string_view template_id,
                                                  std::string_view source,
                                                  const std::optional<std::string>& source_id,
                                                  std::string_view start_date);

// A hire's onboarding: the named template, else the default one (made when
// missing), dated from the start date, with no source id. Runs inside the
// hire's write.
core::Result<std::vector<HrTask>> start_hire_onboarding(
    BooksContext& books, std::string_view employee_id,
    const std::optional<std::string>& template_id, std::string_view start_date);

// The offboarding of an approved exit: the default offboarding template, made
// when missing, started with the exit as source id. Runs inside the exit's
// write.
core::Result<std::vector<HrTask>> start_exit_offboarding(BooksContext& books,
                                                         std::string_view employee_id,
                                                         std::string_view exit_id,
                                                         std::string_view start_date);

// A cancelled exit's open offboarding and exit tasks become skipped with the
// cancellation note, by the acting principal, now; closed tasks and onboarding
// ones stay. Runs inside the exit's write; the count of tasks skipped.
core::Result<std::int64_t> skip_exit_tasks(BooksContext& books, std::string_view exit_id,
                                           std::string_view note);
// The exit's offboarding and exit tasks a cancellation skipped with the note,
// open again with no note, as they were before it.
core::Result<std::int64_t> reopen_skipped_exit_tasks(BooksContext& books, std::string_view exit_id,
                                                     std::string_view note);

// The write steps of the three methods, each inside the caller's write and
// ending with its audit event.
core::Result<ChecklistTemplate> write_checklist_template(BooksContext& books,
                                                         const std::optional<std::string>& id,
                                                         std::string_view kind,
                                                         std::string_view name, bool archived,
                                                         const std::string& items_json);
core::Result<std::vector<HrTask>> write_checklist_start(BooksContext& books,
                                                        std::string_view employee_id,
                                                        std::string_view template_id,
                                                        std::string_view source,
                                                        const std::optional<std::string>& source_id,
                                                        std::string_view start_date);
core::Result<HrTask> write_hr_task_update(BooksContext& books, std::string_view task_id,
                                          std::string_view status, std::string_view note,
                                          std::string_view actor_id);

// The methods: argument checks in their order, then the write in one
// transaction.
core::Result<ChecklistTemplate> save_checklist_template(BooksContext& books,
                                                        const core::Json& argument);
core::Result<std::vector<HrTask>> start_checklist_for(BooksContext& books,
                                                      const core::Json& argument);
core::Result<HrTask> complete_hr_task(BooksContext& books, const core::Json& argument);

// Every template, archived versions too, by kind, name and version.
core::Result<std::vector<ChecklistTemplate>> list_checklist_templates(BooksContext& books);
// Tasks by due date (undated first); the query's employeeId and status filter.
core::Result<std::vector<HrTask>> list_hr_tasks(BooksContext& books, const core::Json& query);

}  // namespace tavoro::db
