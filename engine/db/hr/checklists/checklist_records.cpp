// The JSON and row forms of templates, items, assignees and tasks, and the
// loaders by id.
#include <array>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/hr/checklists/checklists.hpp"
#include "db/payroll/payroll_text.hpp"

namespace tavoro::db {

// This mapping reads the items a caller sends and also those kept in items_json. Renaming a key
// would make stored templates unreadable, and serialize_checklist_item has to write the same keys.
constexpr auto record_fields(core::RecordTag<ChecklistItem>) {
  using R = ChecklistItem;
  using core::member;
  return core::fields(member<&R::title, core::as_text>("title"),
                      member<&R::assignee, read_hr_assignee>("assignee"),
                      member<&R::due_days, core::as_int<std::int32_t>>("dueDays"));
}

// Serves the caller's JSON only. A stored template is read column by column in
// read_checklist_template_row, so a new field has to be added in both places.
constexpr auto record_fields(core::RecordTag<ChecklistTemplate>) {
  using R = ChecklistTemplate;
  using core::member;
  return core::list_fields(
      member<&R::id, core::as_text>("id"), member<&R::kind, core::as_text>("kind"),
      member<&R::name, core::as_text>("name"),
      member<&R::version, core::as_int<std::uint32_t>>("version"),
      member<&R::supersedes_id, core::as_text>("supersedesId"),
      member<&R::items, core::as_list<core::as_record<ChecklistItem>>>("items"),
      member<&R::first_used_at, core::as_text>("firstUsedAt"),
      member<&R::archived, core::as_bool>("archived"));
}

namespace {

// One table serves reading and writing, so the two can't drift apart. The words are also kept in
// stored JSON, and a changed word would leave older rows unreadable.
constexpr std::array<std::pair<AssigneeKind, std::string_view>, 4> kAssigneeWords{{
    {AssigneeKind::Role, "role"},
    {AssigneeKind::Person, "person"},
    {AssigneeKind::Manager, "manager"},
    {AssigneeKind::Employee, "employee"},
}};

std::optional<AssigneeKind> assignee_kind(const core::Json& word) {
  // Tested first because get_ref throws on a value that is not a string.
  if (!word.is_string()) return std::nullopt;
  for (const auto& [kind, text] : kAssigneeWords) {
    if (word.get_ref<const std::string&>() == text) return kind;
  }
  return std::nullopt;
}

std::string_view assignee_word(AssigneeKind kind) {
  for (const auto& [known, text] : kAssigneeWords) {
    if (known == kind) return text;
  }
  // Reached only by a kind with no row in the table. A new kind needs its row there, or it would
  // be written as a role.
  return "role";
}

// Role and person need an id to say which one is meant; manager and employee stand on their own
// and must not carry one.
bool names_someone(AssigneeKind kind) {
  return kind == AssigneeKind::Role || kind == AssigneeKind::Person;
}

// The tag and content of either form; a null content is none.
core::Result<HrAssignee> assignee_of(const core::Json& tag, const core::Json* content) {
  const std::optional<AssigneeKind> kind = assignee_kind(tag);
  if (!kind) return std::unexpected(core::fields_error());
  HrAssignee assignee{.kind = *kind};
  const bool has_content = content != nullptr && !content->is_null();
  if (has_content && !content->is_string()) return std::unexpected(core::fields_error());
  // Refuses both mismatches at once: an id that is missing and an id that is not wanted. ["role"]
  // and ["manager","x"] fail, while ["person","e1"], ["manager"] and ["manager",null] pass.
  if (names_someone(*kind) != has_content) return std::unexpected(core::fields_error());
  if (has_content) assignee.id = content->get<std::string>();
  return assignee;
}

core::Result<std::vector<ChecklistItem>> checklist_items_of(const core::Json& value) {
  return core::as_list<core::as_record<ChecklistItem>>(value);
}

// The readers report a fields error, which blames the caller's argument. When the text came from a
// row the caller did nothing wrong, so the failure is turned into a storage error.
template <class T>
core::Result<T> stored_checklist_or_storage_error(core::Result<T> read) {
  if (!read) return std::unexpected(core::storage_error());
  return read;
}

}  // namespace

// Accepts two forms of the same thing: an array such as ["role","payroll"] and an object such as
// {"kind":"role","id":"payroll"}. Both end in assignee_of, so the rule about which kinds take an
// id holds for either.
core::Result<HrAssignee> read_hr_assignee(const core::Json& value) {
  if (value.is_array()) {
    if (value.empty() || value.size() > 2) return std::unexpected(core::fields_error());
    return assignee_of(value[0], value.size() == 2 ? &value[1] : nullptr);
  }
  if (!value.is_object() || !value.contains("kind")) return std::unexpected(core::fields_error());
  // Any other key is refused, so a misspelt "id" gives an error instead of being dropped.
  for (const auto& [key, member] : value.items()) {
    if (key != "kind" && key != "id") return std::unexpected(core::fields_error());
  }
  const auto id = value.find("id");
  return assignee_of(value["kind"], id == value.end() ? nullptr : &*id);
}

// Checks the shape only. The kind words, text lengths and item count are left to
// check_checklist_template, which save_checklist_template runs next.
core::Result<ChecklistTemplate> read_checklist_template_input(const core::Json& argument) {
  return core::read_checked_record<ChecklistTemplate>(argument);
}

// Writes the object form whichever form was read, and leaves the id key out when there is none.
// read_hr_assignee takes the result back, which stored assignees depend on.
core::Json serialize_hr_assignee(const HrAssignee& assignee) {
  core::Json out = core::Json::object();
  out["kind"] = assignee_word(assignee.kind);
  if (assignee.id) out["id"] = *assignee.id;
  return out;
}

namespace {

core::Json serialize_checklist_item(const ChecklistItem& item) {
  core::Json out = core::Json::object();
  out["title"] = item.title;
  out["assignee"] = serialize_hr_assignee(item.assignee);
  out["dueDays"] = item.due_days;
  return out;
}

}  // namespace

// Gives the items as one JSON text in the form checklist_items_of reads back. No items gives an
// empty array.
core::Result<std::string> write_checklist_items(std::span<const ChecklistItem> items) {
  core::Json out = core::Json::array();
  for (const ChecklistItem& item : items) out.push_back(serialize_checklist_item(item));
  return compact_json_text(out);
}

// The items are nested here as JSON objects, while the row holds them as a single text.
core::Json serialize_checklist_template(const ChecklistTemplate& checklist) {
  core::Json items = core::Json::array();
  for (const ChecklistItem& item : checklist.items) items.push_back(serialize_checklist_item(item));
  core::Json out = core::Json::object();
  out["id"] = optional_text_json(checklist.id);
  out["kind"] = checklist.kind;
  out["name"] = checklist.name;
  out["version"] = checklist.version;
  out["supersedesId"] = optional_text_json(checklist.supersedes_id);
  out["items"] = std::move(items);
  out["firstUsedAt"] = optional_text_json(checklist.first_used_at);
  out["archived"] = checklist.archived;
  return out;
}

core::Json serialize_hr_task(const HrTask& task) {
  core::Json out = core::Json::object();
  out["id"] = task.id;
  out["employeeId"] = task.employee_id;
  out["source"] = task.source;
  out["sourceId"] = optional_text_json(task.source_id);
  out["title"] = task.title;
  out["assignee"] = serialize_hr_assignee(task.assignee);
  out["dueOn"] = optional_text_json(task.due_on);
  out["status"] = task.status;
  out["note"] = task.note;
  out["doneBy"] = optional_text_json(task.done_by);
  out["doneAt"] = optional_text_json(task.done_at);
  return out;
}

core::Result<ChecklistTemplate> read_checklist_template_row(const RowMap& row) {
  ChecklistTemplate checklist;
  const std::string_view id = TAVORO_TRY(row_str(row, "id"));
  checklist.id = std::string(id);
  const std::string_view kind = TAVORO_TRY(row_str(row, "kind"));
  checklist.kind = std::string(kind);
  const std::string_view name = TAVORO_TRY(row_str(row, "name"));
  checklist.name = std::string(name);
  const std::int64_t version = TAVORO_TRY(row_int(row, "version"));
  // The column is read as 64 bits and the field holds 32, so the range is checked before the cast.
  // Without it, 4294967296 would turn into version 0 and -1 into 4294967295.
  if (version < 0 || version > std::int64_t{UINT32_MAX}) {
    return std::unexpected(core::storage_error());
  }
  checklist.version = static_cast<std::uint32_t>(version);
  checklist.supersedes_id = TAVORO_TRY(row_text(row, "supersedes_id"));
  const std::string_view items = TAVORO_TRY(row_str(row, "items_json"));
  // Stored items go through the same reader as a caller's, so any rule made stricter there also
  // applies to templates already saved.
  checklist.items =
      TAVORO_TRY(stored_checklist_or_storage_error(checklist_items_of(core::parse_json(items))));
  checklist.first_used_at = TAVORO_TRY(row_text(row, "first_used_at"));
  const std::int64_t archived = TAVORO_TRY(row_int(row, "archived"));
  checklist.archived = archived != 0;
  return checklist;
}

core::Result<HrTask> read_hr_task_row(const RowMap& row) {
  HrTask task;
  // Copies a text column that must be present into the task. Its error comes back as a status, so
  // each call needs its own TAVORO_TRY to stop the read.
  const auto text = [&](std::string_view column, std::string& into) -> core::Status {
    const std::string_view value = TAVORO_TRY(row_str(row, column));
    into = std::string(value);
    return {};
  };
  TAVORO_TRY(text("id", task.id));
  TAVORO_TRY(text("employee_id", task.employee_id));
  TAVORO_TRY(text("source", task.source));
  task.source_id = TAVORO_TRY(row_text(row, "source_id"));
  TAVORO_TRY(text("title", task.title));
  const std::string_view assignee = TAVORO_TRY(row_str(row, "assignee_json"));
  task.assignee =
      TAVORO_TRY(stored_checklist_or_storage_error(read_hr_assignee(core::parse_json(assignee))));
  task.due_on = TAVORO_TRY(row_text(row, "due_on"));
  // The parsed date is thrown away and only the failure matters: a task whose stored due date is
  // not an ISO date can't be read at all. A task without a due date is fine.
  if (task.due_on) TAVORO_TRY(core::parse_iso_date(*task.due_on));
  TAVORO_TRY(text("status", task.status));
  TAVORO_TRY(text("note", task.note));
  task.done_by = TAVORO_TRY(row_text(row, "done_by"));
  task.done_at = TAVORO_TRY(row_text(row, "done_at"));
  return task;
}

// Returns archived templates as well, so a caller that must not use one has to test the flag
// itself, as start_checklist_for does.
core::Result<ChecklistTemplate> load_checklist_template(BooksContext& books,
                                                        std::string_view template_id) {
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection, "SELECT * FROM hr_checklist_templates WHERE id=?",
                      {SqlValue(std::string(template_id))}));
  if (!row) return std::unexpected(core::not_found("Checklist not found"));
  return read_checklist_template_row(*row);
}

core::Result<HrTask> load_hr_task(BooksContext& books, std::string_view task_id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT * FROM hr_tasks WHERE id=?", {SqlValue(std::string(task_id))}));
  if (!row) return std::unexpected(core::not_found("Task not found"));
  return read_hr_task_row(*row);
}

// The tasks come back in the order of the ids, and an id given twice gives its task twice. Each id
// is its own query, and the first one missing or unreadable fails the whole call.
core::Result<std::vector<HrTask>> load_hr_tasks(BooksContext& books,
                                                std::span<const std::string> task_ids) {
  std::vector<HrTask> tasks;
  tasks.reserve(task_ids.size());
  for (const std::string& id : task_ids) {
    HrTask task = TAVORO_TRY(load_hr_task(books, id));
    tasks.push_back(std::move(task));
  }
  return tasks;
}

}  // namespace tavoro::db
