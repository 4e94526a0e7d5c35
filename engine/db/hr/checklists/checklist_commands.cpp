// What the checklist and task methods check before their writes, and the two
// lists.
#include <nlohmann/json.hpp>
#include <utility>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/checklists/checklists.hpp"
#include "db/hr/views/hr_query.hpp"
#include "db/payroll/employees/employee_lookups.hpp"
#include "db/payroll/employees/people_reads.hpp"

namespace tavoro::db {

// The record reader finds this mapping through the namespace of the tag's type argument, so it has
// to stay directly in tavoro::db and not move into the unnamed namespace below.
constexpr auto record_fields(core::RecordTag<StartChecklistInput>) {
  using R = StartChecklistInput;
  using core::member;
  return core::fields(member<&R::employee_id, core::as_text>("employeeId"),
                      member<&R::template_id, core::as_text>("templateId"),
                      member<&R::source_id, core::as_text>("sourceId"));
}

constexpr auto record_fields(core::RecordTag<CompleteHrTaskInput>) {
  using R = CompleteHrTaskInput;
  using core::member;
  return core::fields(member<&R::id, core::as_text>("id"),
                      member<&R::status, core::as_text>("status"),
                      member<&R::note, core::as_text>("note"));
}

namespace {

constexpr std::size_t kMostChecklistNameBytes = 120;
constexpr std::size_t kMostItemTitleBytes = 200;
constexpr std::size_t kMostAssigneeBytes = 128;
constexpr std::size_t kMostTaskNoteBytes = 1'000;
constexpr std::size_t kMostChecklistItems = 100;
// Applies on both sides of zero, so an item can be due before the start date as well as after it.
constexpr std::int32_t kMostDueDays = 365;

core::Status check_checklist_item(const ChecklistItem& item) {
  TAVORO_TRY(check_required_text(item.title, kMostItemTitleBytes, "Give every item a title"));
  // -365 and 365 pass, while -366 and 366 are refused.
  if (item.due_days < -kMostDueDays || item.due_days > kMostDueDays) {
    return std::unexpected(core::invalid_input("Due days must be within a year"));
  }
  // A missing id is right for a manager or employee assignee. read_hr_assignee has already refused
  // a role or person without one, so only the text of an id that is present is left to check.
  if (item.assignee.id) {
    TAVORO_TRY(
        check_required_text(*item.assignee.id, kMostAssigneeBytes, "Choose who each item is for"));
  }
  return {};
}

// The checks run from the whole to the parts and the first failure is the one reported. The kind
// has to match exactly, as checklist_start_date later compares against the same word.
core::Status check_checklist_template(const ChecklistTemplate& checklist) {
  if (checklist.kind != "onboarding" && checklist.kind != "offboarding") {
    return std::unexpected(core::invalid_input("Choose onboarding or offboarding"));
  }
  TAVORO_TRY(check_required_text(checklist.name, kMostChecklistNameBytes, "Name the checklist"));
  // An empty list is refused, 100 items pass and 101 do not. The sentence spells the limit out, so
  // it has to change together with kMostChecklistItems.
  if (checklist.items.empty() || checklist.items.size() > kMostChecklistItems) {
    return std::unexpected(core::invalid_input("A checklist has 1 to 100 items"));
  }
  for (const ChecklistItem& item : checklist.items) TAVORO_TRY(check_checklist_item(item));
  return {};
}

// Onboarding counts from the day the person starts their latest spell (a
// rehire recorded ahead starts on its own day), offboarding from today.
core::Result<std::string> checklist_start_date(BooksContext& books,
                                               const ChecklistTemplate& checklist,
                                               const StoredEmployee& employee) {
  const std::string today = TAVORO_TRY(books_today(books));
  // Offboarding returns before the employee's pay state is read. For onboarding, today still
  // matters, as the date the state is looked up for.
  if (checklist.kind != "onboarding") return today;
  const PayEmployeeAsOf state = TAVORO_TRY(pay_employee_as_of(books, employee.id, today));
  // Taking the last entry relies on the service periods running from oldest to latest. With no
  // periods listed, the spell start of the state itself is used.
  return state.service.empty() ? state.spell_start : state.service.back().start;
}

}  // namespace

// Reading, checking and serializing all happen before the transaction opens, so bad input never
// starts one. Only the id, kind, name, archived flag and items go on to the write; a version,
// supersedesId or firstUsedAt sent by the caller is read but not passed along.
core::Result<ChecklistTemplate> save_checklist_template(BooksContext& books,
                                                        const core::Json& argument) {
  const ChecklistTemplate checklist = TAVORO_TRY(read_checklist_template_input(argument));
  TAVORO_TRY(check_checklist_template(checklist));
  const std::string items = TAVORO_TRY(write_checklist_items(checklist.items));
  // The transaction body returns just a status, so the saved template leaves through this captured
  // variable. It is returned only after write_transaction has succeeded.
  ChecklistTemplate saved;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    saved = TAVORO_TRY(write_checklist_template(ctx, checklist.id, checklist.kind, checklist.name,
                                                checklist.archived, items));
    return {};
  }));
  return saved;
}

core::Result<std::vector<HrTask>> start_checklist_for(BooksContext& books,
                                                      const core::Json& argument) {
  const StartChecklistInput input =
      TAVORO_TRY(core::read_checked_record<StartChecklistInput>(argument));
  std::vector<HrTask> tasks;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    // The employee and the template are loaded inside the transaction, so the archived check and
    // the start date rest on the same state that the tasks are written against. An unknown
    // template id ends here with a not-found error.
    const StoredEmployee employee = TAVORO_TRY(load_employee(ctx, input.employee_id));
    const ChecklistTemplate checklist = TAVORO_TRY(load_checklist_template(ctx, input.template_id));
    if (checklist.archived) {
      return std::unexpected(core::invalid_input("This checklist is archived"));
    }
    const std::string start_date = TAVORO_TRY(checklist_start_date(ctx, checklist, employee));
    // The kind comes from the loaded template and not from the caller, who names only the
    // template, the employee and the source.
    tasks = TAVORO_TRY(write_checklist_start(ctx, employee.id, input.template_id, checklist.kind,
                                             input.source_id, start_date));
    return {};
  }));
  return tasks;
}

core::Result<HrTask> complete_hr_task(BooksContext& books, const core::Json& argument) {
  const CompleteHrTaskInput input =
      TAVORO_TRY(core::read_checked_record<CompleteHrTaskInput>(argument));
  // Open is accepted beside the two closing words, so a call can also ask for a task to be opened
  // again.
  if (input.status != "done" && input.status != "skipped" && input.status != "open") {
    return std::unexpected(core::invalid_input("Choose done, skipped or open"));
  }
  TAVORO_TRY(check_text_limit(input.note, kMostTaskNoteBytes));
  // Only skipping demands a note, and one made of blanks counts as none. Trimming serves this test
  // alone: the note goes to the write as it was sent.
  if (input.status == "skipped" && trim_white_space(input.note).empty()) {
    return std::unexpected(core::note_required("Add a note saying why this is skipped."));
  }
  HrTask updated;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    // The loaded task is dropped. The call is here for its error, so an unknown id is reported as
    // not found before the update is tried.
    TAVORO_TRY(load_hr_task(ctx, input.id));
    const core::Actor actor = current_actor(ctx);
    updated = TAVORO_TRY(write_hr_task_update(ctx, input.id, input.status, input.note, actor.id));
    return {};
  }));
  return updated;
}

core::Result<std::vector<ChecklistTemplate>> list_checklist_templates(BooksContext& books) {
  // Versions of one name come out next to each other in rising order. Archived templates are
  // listed too, as nothing filters them out.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection, "SELECT * FROM hr_checklist_templates ORDER BY kind,name,version", {}));
  std::vector<ChecklistTemplate> templates;
  templates.reserve(rows.size());
  for (const RowMap& row : rows) {
    // One row that can't be read fails the whole list; it is not left out silently.
    ChecklistTemplate checklist = TAVORO_TRY(read_checklist_template_row(row));
    templates.push_back(std::move(checklist));
  }
  return templates;
}

core::Result<std::vector<HrTask>> list_hr_tasks(BooksContext& books, const core::Json& query) {
  const HrQuery filter = TAVORO_TRY(parse_hr_query(query));
  // A filter that wasn't given is bound as null, which makes its "? IS NULL" test true and
  // switches that condition off.
  const SqlValue employee = filter.employee_id ? SqlValue(*filter.employee_id) : SqlValue();
  const SqlValue status = filter.status ? SqlValue(*filter.status) : SqlValue();
  // Each value is bound twice because every plain placeholder takes its own parameter. With only
  // status "open" given, the employee condition holds for every row and the second keeps the open
  // tasks. Creation time and then id settle the order of tasks due on the same day.
  const std::vector<RowMap> rows = TAVORO_TRY(
      query_all_rows(books.connection,
                     "SELECT * FROM hr_tasks WHERE (? IS NULL OR employee_id=?) AND (? IS NULL OR "
                     "status=?) ORDER BY due_on,created_at,id",
                     {employee, employee, status, status}));
  std::vector<HrTask> tasks;
  tasks.reserve(rows.size());
  for (const RowMap& row : rows) {
    HrTask task = TAVORO_TRY(read_hr_task_row(row));
    tasks.push_back(std::move(task));
  }
  return tasks;
}

}  // namespace tavoro::db
