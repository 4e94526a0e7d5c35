// The writes of checklists: the default templates, saving a template (a used
// one as its next version), starting a checklist, and closing or reopening a
// task. Each runs inside its caller's write transaction.
#include <array>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "core/stable_id.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/audit.hpp"
#include "db/base/text_util.hpp"
#include "db/hr/checklists/checklists.hpp"

namespace tavoro::db {
namespace {

// The saved event is declared with kAuditOpen, the two task events with FieldClass::General. The
// details written under them below hold ids and a task status, never a name, title or note text.
const AuditAction kAuditHrChecklistSaved{"hr.checklist.saved", kAuditOpen};
const AuditAction kAuditHrChecklistStarted{"hr.checklist.started", FieldClass::General};
const AuditAction kAuditHrTaskUpdated{"hr.task.updated", FieldClass::General};

// Counted in bytes and checked only where a new template row is inserted, since that is where an
// id chosen by the client can first be stored. A 129-byte id is refused.
constexpr std::size_t kMostTemplateIdBytes = 128;

// One built-in item. `for_manager` false means the item goes to the kDefaultAssigneeRole role, so
// no item here can name a person.
struct DefaultItem {
  std::string_view title;
  bool for_manager;
  std::int32_t due_days;
};

// These only seed the stored template. Once the default row exists, ensure_default_checklist
// returns early, so an edit here does not reach databases that already have it.
constexpr std::array<DefaultItem, 6> kOnboardingItems{{
    {"Give the privacy notice", false, 0},
    {"Check the KRA PIN", false, 7},
    {"Register with NSSF", false, 14},
    {"Register with SHA", false, 14},
    {"Add to the WIBA cover", false, 7},
    {"Issue the written contract", false, 60},
}};

// The count must match the rows: with fewer rows than the count, the rest would be filled with
// untitled items due on day 0, and more rows would not compile.
constexpr std::array<DefaultItem, 4> kOffboardingItems{{
    {"Collect company property", true, 0},
    {"Issue the certificate of service", false, 0},
    {"Set the login to read-only", false, 1},
    {"Settle final pay", false, 7},
}};

// Copies the built-in rows into owning ChecklistItem values, in the same order, so they go through
// the same writer as a client's items.
std::vector<ChecklistItem> default_items(std::span<const DefaultItem> defaults) {
  std::vector<ChecklistItem> items;
  items.reserve(defaults.size());
  for (const DefaultItem& item : defaults) {
    // A manager assignee carries no id and a role must carry one; read_hr_assignee holds stored
    // and incoming assignees to the same rule.
    HrAssignee assignee = item.for_manager ? HrAssignee{.kind = AssigneeKind::Manager}
                                           : HrAssignee{.kind = AssigneeKind::Role,
                                                        .id = std::string(kDefaultAssigneeRole)};
    items.push_back(ChecklistItem{.title = std::string(item.title),
                                  .assignee = std::move(assignee),
                                  .due_days = item.due_days});
  }
  return items;
}

// Builds the text a task id is derived from. Template "T", employee "E", no source id and the
// first item give "hr_task|T|E||0". Changing this format would change every id, and a repeated
// start would then insert a second set of tasks.
std::string task_seed(std::string_view template_id, std::string_view employee_id,
                      const std::optional<std::string>& source_id, std::size_t index) {
  std::string seed = "hr_task|";
  seed.append(template_id).append("|").append(employee_id).append("|");
  // A missing source id and an empty one give the same seed. The index keeps two items with the
  // same title apart, and it ties a task's id to its item's position in the template.
  seed.append(source_id.value_or("")).append("|").append(std::to_string(index));
  return seed;
}

}  // namespace

// Returns the id of the default template for `kind`, inserting it when it cannot be read. Any kind
// but "onboarding" gets the offboarding items and name, while the id is built from `kind` as
// given.
core::Result<std::string> ensure_default_checklist(BooksContext& books, std::string_view kind) {
  const bool onboarding = kind == "onboarding";
  std::string id = "hrt:" + std::string(kind) + "-default";
  // Any failure to read the default seeds it; the insert still leaves a row
  // that is there alone, so a template saved under this id stays as saved.
  if (load_checklist_template(books, id)) return id;
  const std::string items = TAVORO_TRY(write_checklist_items(
      default_items(onboarding ? std::span<const DefaultItem>(kOnboardingItems)
                               : std::span<const DefaultItem>(kOffboardingItems))));
  // The row starts at version 1 with first_used_at unset, so the default can be edited in place
  // until a checklist is first started from it.
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO hr_checklist_templates(id,kind,name,version,items_json,"
      "archived) VALUES(?,?,?,1,?,0) ON CONFLICT(id) DO NOTHING",
      {SqlValue(id), SqlValue(std::string(kind)),
       SqlValue(std::string(onboarding ? "Onboarding" : "Offboarding")), SqlValue(items)}));
  return id;
}

// Turns each template item into a task row whose id is computed rather than drawn, then reads the
// rows back. A failure part way returns at once and relies on the caller's transaction to undo the
// tasks already inserted.
core::Result<std::vector<HrTask>> start_checklist(BooksContext& books, std::string_view employee_id,
                                                  std::string_view template_id,
                                                  std::string_view source,
                                                  const std::optional<std::string>& source_id,
                                                  std::string_view start_date) {
  const ChecklistTemplate checklist = TAVORO_TRY(load_checklist_template(books, template_id));
  // Read once, so the new tasks of one start and the template's first use share the same
  // timestamp.
  const std::string now = TAVORO_TRY(clock_now_text(books));
  std::vector<std::string> ids;
  ids.reserve(checklist.items.size());
  for (std::size_t index = 0; index < checklist.items.size(); ++index) {
    const ChecklistItem& item = checklist.items[index];
    std::string id = core::stable_id(task_seed(template_id, employee_id, source_id, index));
    // Due dates count from `start_date`, not from the clock: an item with -3 days and a start of
    // 2025-03-01 falls due on 2025-02-26.
    const std::string due_on = TAVORO_TRY(core::add_days(start_date, item.due_days));
    const std::string assignee =
        TAVORO_TRY(compact_json_text(serialize_hr_assignee(item.assignee)));
    // A conflict on the id means this item was started before. Leaving the row alone keeps its
    // status, note and due date, so a finished task is not reopened by a second start, even one
    // with another start date.
    TAVORO_TRY(sql_execute(
        books.connection,
        "INSERT INTO hr_tasks(id,employee_id,source,source_id,title,assignee_json,due_on,status,"
        "note,created_at) VALUES(?,?,?,?,?,?,?,'open','',?) ON CONFLICT(id) DO NOTHING",
        {SqlValue(id), SqlValue(std::string(employee_id)), SqlValue(std::string(source)),
         sql_optional_text(source_id), SqlValue(item.title), SqlValue(assignee), SqlValue(due_on),
         SqlValue(now)}));
    // Collected whether or not the insert added a row, so the result covers tasks from earlier
    // starts too.
    ids.push_back(std::move(id));
  }
  // The NULL test keeps the first timestamp through later starts. Once it is set,
  // write_checklist_template stops editing this row in place and makes a new version.
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE hr_checklist_templates SET first_used_at=? WHERE id=? AND "
                         "first_used_at IS NULL",
                         {SqlValue(now), SqlValue(std::string(template_id))}));
  return load_hr_tasks(books, ids);
}

// A named template is not looked up here; start_checklist loads it, and its NOT_FOUND passes up to
// refuse the hire. With no source id, repeating the same template for the same employee lands on
// the same tasks.
core::Result<std::vector<HrTask>> start_hire_onboarding(
    BooksContext& books, std::string_view employee_id,
    const std::optional<std::string>& template_id, std::string_view start_date) {
  std::string chosen;
  if (template_id) {
    chosen = *template_id;
  } else {
    chosen = TAVORO_TRY(ensure_default_checklist(books, "onboarding"));
  }
  return start_checklist(books, employee_id, chosen, "onboarding", std::nullopt, start_date);
}

// Passing the exit id as source id gives each exit its own tasks, and it is the key by which
// skip_exit_tasks and reopen_skipped_exit_tasks find them later.
core::Result<std::vector<HrTask>> start_exit_offboarding(BooksContext& books,
                                                         std::string_view employee_id,
                                                         std::string_view exit_id,
                                                         std::string_view start_date) {
  const std::string template_id = TAVORO_TRY(ensure_default_checklist(books, "offboarding"));
  return start_checklist(books, employee_id, template_id, "offboarding", std::string(exit_id),
                         start_date);
}

core::Result<std::int64_t> skip_exit_tasks(BooksContext& books, std::string_view exit_id,
                                           std::string_view note) {
  const core::Actor actor = current_actor(books);
  const std::string now = TAVORO_TRY(clock_now_text(books));
  // The source test matters because an onboarding task may carry the same source id. The status
  // test keeps finished tasks, with their own note and author, out of the change.
  return sql_execute(books.connection,
                     "UPDATE hr_tasks SET status='skipped',note=?,done_by=?,done_at=? WHERE "
                     "source_id=? AND source IN ('exit','offboarding') AND status='open'",
                     {SqlValue(std::string(note)), SqlValue(actor.id), SqlValue(now),
                      SqlValue(std::string(exit_id))});
}

core::Result<std::int64_t> reopen_skipped_exit_tasks(BooksContext& books, std::string_view exit_id,
                                                     std::string_view note) {
  // Matching the note separates tasks skipped by the cancellation from those skipped earlier for
  // another reason. The caller must therefore pass exactly the text it gave skip_exit_tasks.
  return sql_execute(books.connection,
                     "UPDATE hr_tasks SET status='open',note='',done_by=NULL,done_at=NULL WHERE "
                     "source_id=? AND source IN ('exit','offboarding') AND status='skipped' AND "
                     "note=?",
                     {SqlValue(std::string(exit_id)), SqlValue(std::string(note))});
}

// Saves in one of three ways: an unused stored template is updated in place, a used one gets a
// successor row, and an unknown or absent id is inserted as version 1. The result is read back
// from the row, so it shows the id and version actually stored.
core::Result<ChecklistTemplate> write_checklist_template(BooksContext& books,
                                                         const std::optional<std::string>& id,
                                                         std::string_view kind,
                                                         std::string_view name, bool archived,
                                                         const std::string& items_json) {
  const std::string trimmed(trim_white_space(name));
  std::optional<ChecklistTemplate> stored;
  if (id) {
    core::Result<ChecklistTemplate> found = load_checklist_template(books, *id);
    if (found) {
      stored = std::move(*found);
    } else if (found.error().code != "NOT_FOUND") {
      return std::unexpected(found.error());
    }
  }
  std::string written;
  if (stored && !stored->first_used_at) {
    written = *id;
    // The version and supersedes_id stay as they are; edits before the first use do not count as
    // versions.
    TAVORO_TRY(sql_execute(books.connection,
                           "UPDATE hr_checklist_templates SET kind=?,name=?,items_json=?,"
                           "archived=? WHERE id=?",
                           {SqlValue(std::string(kind)), SqlValue(trimmed), SqlValue(items_json),
                            SqlValue(std::int64_t{archived ? 1 : 0}), SqlValue(written)}));
  } else if (stored) {
    // Tasks already point at the used version, so the edit becomes the next
    // one and the used one is put away.
    written = TAVORO_TRY(new_id(books));
    // The successor is stored unarchived whatever `archived` says. Version 1 becomes 2, with
    // supersedes_id naming the old row; the number is widened to 64 bits before the addition so
    // that it cannot wrap.
    TAVORO_TRY(sql_execute(
        books.connection,
        "INSERT INTO hr_checklist_templates(id,kind,name,version,supersedes_id,"
        "items_json,archived) VALUES(?,?,?,?,?,?,0)",
        {SqlValue(written), SqlValue(std::string(kind)), SqlValue(trimmed),
         SqlValue(std::int64_t{stored->version} + 1), SqlValue(*id), SqlValue(items_json)}));
    TAVORO_TRY(sql_execute(books.connection,
                           "UPDATE hr_checklist_templates SET archived=1 WHERE id=?",
                           {SqlValue(*id)}));
  } else {
    if (id) {
      written = *id;
    } else {
      written = TAVORO_TRY(new_id(books));
    }
    TAVORO_TRY(core::check_text_length(written.size(), kMostTemplateIdBytes));
    TAVORO_TRY(sql_execute(books.connection,
                           "INSERT INTO hr_checklist_templates(id,kind,name,version,items_json,"
                           "archived) VALUES(?,?,?,1,?,?)",
                           {SqlValue(written), SqlValue(std::string(kind)), SqlValue(trimmed),
                            SqlValue(items_json), SqlValue(std::int64_t{archived ? 1 : 0})}));
  }
  core::Json detail = core::Json::object();
  detail["templateId"] = written;
  TAVORO_TRY(write_audit_log(books, kAuditHrChecklistSaved, detail));
  return load_checklist_template(books, written);
}

// The audit event is written on every successful start, even when all the tasks were there
// already, so events count starts and not new tasks.
core::Result<std::vector<HrTask>> write_checklist_start(BooksContext& books,
                                                        std::string_view employee_id,
                                                        std::string_view template_id,
                                                        std::string_view source,
                                                        const std::optional<std::string>& source_id,
                                                        std::string_view start_date) {
  std::vector<HrTask> tasks =
      TAVORO_TRY(start_checklist(books, employee_id, template_id, source, source_id, start_date));
  core::Json detail = core::Json::object();
  detail["employeeId"] = employee_id;
  detail["templateId"] = template_id;
  TAVORO_TRY(write_audit_log(books, kAuditHrChecklistStarted, detail));
  return tasks;
}

// Sets status and note together and does not check the status text itself. The note is stored for
// an open task as well, unlike in reopen_skipped_exit_tasks, which clears it.
core::Result<HrTask> write_hr_task_update(BooksContext& books, std::string_view task_id,
                                          std::string_view status, std::string_view note,
                                          std::string_view actor_id) {
  // Left unset for "open", so that reopening clears who closed the task and when; any other status
  // records both afresh.
  SqlValue done_by;
  SqlValue done_at;
  if (status != "open") {
    done_by = SqlValue(std::string(actor_id));
    std::string now = TAVORO_TRY(clock_now_text(books));
    done_at = SqlValue(std::move(now));
  }
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE hr_tasks SET status=?,note=?,done_by=?,done_at=? WHERE id=?",
                         {SqlValue(std::string(status)), SqlValue(std::string(note)), done_by,
                          done_at, SqlValue(std::string(task_id))}));
  core::Json detail = core::Json::object();
  detail["taskId"] = task_id;
  detail["status"] = status;
  TAVORO_TRY(write_audit_log(books, kAuditHrTaskUpdated, detail));
  return load_hr_task(books, task_id);
}

}  // namespace tavoro::db
