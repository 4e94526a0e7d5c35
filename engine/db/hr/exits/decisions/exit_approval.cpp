// The exit approval kind: what an exit is for the approvals (who asked, its
// branch, the dues it carries and a fingerprint of the terms a decision is
// about), and what a decision does to it: the status, and on approval the exit
// event with the offboarding checklist and the exit's own tasks. Task ids
// derive from the exit and the task, and the event is looked for before it is
// recorded, so an approval delivered again makes nothing twice.
#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "core/sha256.hpp"
#include "core/stable_id.hpp"
#include "db/approvals/approvals.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/hr/checklists/checklists.hpp"
#include "db/hr/employees/employee_store.hpp"
#include "db/hr/events/employee_events.hpp"
#include "db/hr/events/employee_state.hpp"
#include "db/hr/exits/decisions/exit_decisions.hpp"
#include "db/hr/exits/exits.hpp"
#include "db/hr_links/effective_pack.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {
namespace {

// Keeps an exit with no dues (none) apart from one whose dues come to zero, a difference the
// fingerprint also carries as null against 0.
std::optional<core::Amount> dues_amount(const Exit& exit) {
  if (!exit.dues) return std::nullopt;
  return exit.dues->net_before_tax;
}

// Reads the exit into the form the approvals work on. A decision is tied to the facts hashed here,
// so a term added to the exit that an approver must agree to belongs among them too.
core::Result<ApprovalDocument> describe_exit(BooksContext& books, std::string_view id) {
  const Exit exit = TAVORO_TRY(load_exit(books, id));
  // Whoever submitted the exit is the requester. A draft not yet submitted falls back to the
  // person who started it.
  const SqlValue created_by = TAVORO_TRY(query_scalar(
      books.connection, "SELECT coalesce(submitted_by,created_by) FROM exits WHERE id=?",
      {std::string(id)}));
  const auto* requester = std::get_if<std::string>(&created_by);
  // Neither column held text, so there is no one to name as requester and the exit cannot be
  // described.
  if (requester == nullptr) return std::unexpected(core::storage_error());
  const std::optional<core::Amount> net = dues_amount(exit);
  core::Json facts = core::Json::object();
  facts["employee"] = exit.input.employee_id;
  facts["reason"] = exit_reason_word(exit.input.reason);
  facts["lastDay"] = exit.input.last_day;
  facts["noticeMode"] = notice_mode_word(exit.input.notice_mode);
  facts["noticeDays"] = exit.notice_days;
  facts["dues"] = net ? core::Json(*net) : core::Json(nullptr);
  const std::string text = TAVORO_TRY(compact_json_text(facts));
  // The amount never goes below zero: dues of -500 give 0 here, while the fingerprint was taken
  // over -500 itself. Only a draft or submitted exit is still open to a decision.
  return ApprovalDocument{
      .requester_id = *requester,
      .fingerprint = core::to_hex_lower(core::sha256(text)),
      .branch_id = exit.dims.branch,
      .amount = net && *net > 0 ? *net : 0,
      .open = exit.status == ExitStatus::Draft || exit.status == ExitStatus::Submitted};
}

// One row of hr_tasks to be. The key goes into the row's stable id, so renaming a key would make a
// second task when an old approval is delivered again.
struct ExitTask {
  std::string key;
  std::string title;
  std::string due_on;
};

// These two tasks change the leaver's team access and go to the Owner role; every other key goes
// to HR.
bool owner_task(std::string_view key) {
  return key == "login_read_only" || key == "end_login";
}

// Membership ends after the leaver can still fetch the P9 of their last year,
// which is filed by the end of February.
core::Result<std::string> after_p9_season(std::string_view last_day) {
  // Only the year matters: a last day of 2025-02-14 gives 2026-03-01, and so does 2025-12-31.
  int year = 0;
  for (const char c : last_day.substr(0, 4)) {
    if (c < '0' || c > '9') return std::unexpected(core::storage_error());
    year = year * 10 + (c - '0');
  }
  // A text shorter than four characters can pass the digit loop, even an empty one, so the length
  // is checked apart.
  if (last_day.size() < 4) return std::unexpected(core::storage_error());
  std::string next = std::to_string(year + 1);
  // Pads a small year back to four digits, so 0998 gives 0999 and not 999.
  if (next.size() < 4) next.insert(0, 4 - next.size(), '0');
  next += "-03-01";
  TAVORO_TRY(core::parse_iso_date(next));
  return next;
}

// Works out the tasks without writing anything. Common tasks come first, then the notices the
// pack's rules call for, then those that depend on the reason.
core::Result<std::vector<ExitTask>> exit_tasks(BooksContext& books, const Exit& exit) {
  const ExitInput& input = exit.input;
  const std::string& last_day = input.last_day;
  const StoredEmployee employee = TAVORO_TRY(load_employee(books, input.employee_id));
  const bool permit = employee.data.work_permit.has_value();
  const pack_ke::HrPack pack = TAVORO_TRY(effective_hr_pack(books));
  // The leaver still counts on their last day; the rules are read with them.
  const std::uint32_t counted = TAVORO_TRY(headcount_on(books, last_day));
  // The exit event is recorded before the tasks are made, so the count is read as leaving the
  // leaver out. One is added back: 49 counted is 50 for the rules.
  const std::uint32_t headcount = counted + 1;
  std::string day_after = TAVORO_TRY(core::add_days(last_day, 1));

  std::vector<ExitTask> tasks;
  tasks.push_back({"certificate", "Issue the certificate of service", last_day});
  tasks.push_back({"login_read_only",
                   "Change the leaver's team access to Employee (payslips and P9 stay open)",
                   std::move(day_after)});
  for (const pack_ke::ExitNoticeRule& rule : pack.exit_notices) {
    // The minimum is inclusive: a rule starting at 50 applies at a headcount of 50. A permit-only
    // rule also needs a work permit on the leaver's record.
    if (headcount < rule.minimum_headcount || (rule.permit_only && !permit)) continue;
    const std::string within = std::to_string(rule.within_days);
    // Days run from the last day itself: 15 days from 2025-02-14 is due on 2025-03-01.
    std::string due = TAVORO_TRY(core::add_days(last_day, std::int64_t{rule.within_days}));
    // Every key but employment_office takes the immigration wording, so another kind of notice
    // needs a title of its own here.
    tasks.push_back({rule.key,
                     rule.key == "employment_office"
                         ? "Notify the employment office within " + within + " days"
                         : "Notify immigration within " + within + " days",
                     std::move(due)});
  }
  // After a death no one needs payslip access, so the read-only step gives way to removal on the
  // last day, and the later suspension is not added.
  if (input.reason == ExitReason::Death) {
    std::erase_if(tasks, [](const ExitTask& t) { return t.key == "login_read_only"; });
    tasks.push_back({"end_login", "Remove the employee from the team", last_day});
    tasks.push_back({"nssf_survivors", "Help the estate claim NSSF survivor benefits", last_day});
    tasks.push_back({"wiba_claim", "Review whether a WIBA claim applies", last_day});
  } else {
    std::string due = TAVORO_TRY(after_p9_season(last_day));
    tasks.push_back({"suspend_login",
                     "Unlink the leaver and suspend cloud membership after P9 access ends",
                     std::move(due)});
  }
  return tasks;
}

core::Status store_exit_tasks(BooksContext& books, const Exit& exit) {
  const std::vector<ExitTask> tasks = TAVORO_TRY(exit_tasks(books, exit));
  for (const ExitTask& task : tasks) {
    core::Json assignee = core::Json::object();
    assignee["kind"] = "role";
    assignee["id"] = owner_task(task.key) ? "Owner" : "HR";
    const std::string assignee_text = TAVORO_TRY(compact_json_text(assignee));
    const std::string now = TAVORO_TRY(clock_now_text(books));
    // A task already stored is left as it is, so work marked done or given a note is not reopened
    // by a repeated approval.
    TAVORO_TRY(sql_execute(
        books.connection,
        "INSERT INTO hr_tasks(id,employee_id,source,source_id,title,assignee_json,due_on,status,"
        "note,created_at) VALUES(?,?,'exit',?,?,?,?,'open','',?) ON CONFLICT(id) DO NOTHING",
        {core::stable_id("exit-task|" + exit.id + "|" + task.key), exit.input.employee_id, exit.id,
         task.title, assignee_text, task.due_on, now}));
  }
  return {};
}

// The approved action and the employee refresh follow only a newly recorded event. When one
// already stands, nothing is written here.
core::Status record_exit_event(BooksContext& books, const Exit& exit) {
  const std::optional<std::string> event_id = TAVORO_TRY(record_standing_exit_event(books, exit));
  if (!event_id) return {};
  core::Json action = core::Json::object();
  action["eventId"] = *event_id;
  TAVORO_TRY(record_exit_action(books, exit.id, "approved", action));
  return refresh_employee_record(books, exit.input.employee_id);
}

// Gives the exit's stored status word for an approval's status. A rejected or withdrawn approval
// puts the exit back to draft.
std::string_view target_status(ApprovalStatus status) {
  switch (status) {
    case ApprovalStatus::PendingApproval:
      return "submitted";
    case ApprovalStatus::Approved:
      return "approved";
    case ApprovalStatus::Draft:
    case ApprovalStatus::Rejected:
    case ApprovalStatus::Withdrawn:
      break;
  }
  return "draft";
}

// Applies an approval's new status to the exit. The exit is loaded before the update, so its
// status below is the one it had before this decision.
core::Status on_exit_decision(BooksContext& books, std::string_view id, ApprovalStatus status) {
  const Exit exit = TAVORO_TRY(load_exit(books, id));
  // A settled or cancelled exit has moved past its approval, so a decision arriving late must not
  // change its status.
  if (exit.status == ExitStatus::Settled || exit.status == ExitStatus::Cancelled) return {};
  // The exit's document is added to the claim before the first write to it.
  const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Exit, exit.id));
  TAVORO_TRY(add_claim_doc(books, key));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  TAVORO_TRY(sql_execute(books.connection, "UPDATE exits SET status=?,updated_at=? WHERE id=?",
                         {std::string(target_status(status)), now, exit.id}));
  if (status != ApprovalStatus::Approved) return {};
  // The event goes first because the headcount behind the tasks is read with it in place. Each
  // step copes with a repeat, as the status update above does not stop one.
  TAVORO_TRY(record_exit_event(books, exit));
  TAVORO_TRY(start_exit_offboarding(books, exit.input.employee_id, exit.id, exit.input.last_day));
  return store_exit_tasks(books, exit);
}

}  // namespace

// An event stands until another event names it in reverses_id. After a reversal the exit can
// therefore be given a new event, while a repeated approval finds the standing one and gets none
// back.
core::Result<std::optional<std::string>> record_standing_exit_event(BooksContext& books,
                                                                    const Exit& exit) {
  const SqlValue standing = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT e.id FROM employee_events e WHERE e.kind='exit' AND "
      "json_extract(e.data_json,'$.exitId')=? AND NOT EXISTS(SELECT 1 FROM employee_events r "
      "WHERE r.reverses_id=e.id) LIMIT 1",
      {exit.id}));
  // A null scalar means no standing event was found; any other value is the id of one.
  if (!std::holds_alternative<std::monostate>(standing)) return std::optional<std::string>();
  core::Json data = core::Json::object();
  data["reason"] = exit_reason_word(exit.input.reason);
  // The lookup above finds the event by this field, so the two must keep the same name.
  data["exitId"] = exit.id;
  const EmployeeEvent event =
      TAVORO_TRY(insert_employee_event(books,
                                       EmployeeEventInput{.employee_id = exit.input.employee_id,
                                                          .kind = EventKind::Exit,
                                                          .effective_date = exit.input.last_day,
                                                          .data = data,
                                                          .note = "Approved exit"},
                                       std::nullopt, exit.id));
  return std::optional<std::string>(event.id);
}

void register_exit_approval_hook() {
  // The kind carries pay as well as general fields, since its amount is the leaver's dues.
  // Registering the same kind again replaces the earlier hook.
  register_approval_hook(
      "exit", ApprovalHook{describe_exit, on_exit_decision, FieldClass::General | FieldClass::Pay});
}

}  // namespace tavoro::db
