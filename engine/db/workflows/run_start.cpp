// Starting one run: its budgets, its condition, its row, and its steps taken
// as the workflow's own actor inside a write level of their own, so that a
// failing step undoes only what the run did.
#include <nlohmann/json.hpp>
#include <utility>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/workflows/run_internals.hpp"

namespace tavoro::db {
namespace {

constexpr std::size_t kMaxRunDepth = 3;
constexpr std::int64_t kMaxRunsPerRoot = 20;
constexpr std::int64_t kMaxRunsPerDay = 2000;

constexpr std::string_view kTooDeep = "Automatic tasks started each other more than three deep.";
constexpr std::string_view kTooManyUnderRoot = "One change started more than 20 automatic tasks.";
constexpr std::string_view kTooManyToday =
    "This extension started more than 2,000 automatic tasks today.";
constexpr std::string_view kConditionUnreadable =
    "The condition of this automatic task could not be worked out.";

core::Status check_run_budgets(BooksContext& books, const std::string& root,
                               std::string_view ext_id, const std::string& day) {
  const WorkflowSession& session = books.state<WorkflowSession>();
  if (session.run_depth >= kMaxRunDepth)
    return std::unexpected(ext_refusal(ExtRefusalCode::BudgetExceeded, kTooDeep));
  const std::int64_t under_root = TAVORO_TRY(
      query_count(books.connection, "SELECT COUNT(*) AS n FROM wf_runs WHERE root_id=?", {root}));
  if (under_root >= kMaxRunsPerRoot)
    return std::unexpected(ext_refusal(ExtRefusalCode::BudgetExceeded, kTooManyUnderRoot));
  const std::int64_t today = TAVORO_TRY(
      query_count(books.connection, "SELECT COUNT(*) AS n FROM wf_runs WHERE ext_id=? AND day=?",
                  {std::string(ext_id), day}));
  if (today >= kMaxRunsPerDay)
    return std::unexpected(ext_refusal(ExtRefusalCode::BudgetExceeded, kTooManyToday));
  return {};
}

core::Result<bool> condition_holds(const RunState& run) {
  if (!run.start.workflow->when) return true;
  const auto value = evaluate_expression(run, *run.start.workflow->when);
  if (!value) {
    return std::unexpected(ext_refusal(ExtRefusalCode::ConditionUnreadable, kConditionUnreadable));
  }
  return value->kind == ext::ExprValueKind::Boolean && value->boolean;
}

// The workflow acts as itself: its extension's own grants and those its
// scopes stand for, named by the workflow and numbered by the run.
core::Actor all_workflow_grants(BooksContext& books, const RunStart& start, std::int64_t number) {
  core::Actor actor;
  actor.id = "ext:" + start.installed->ext_id + "/" + start.workflow->id;
  actor.name = start.workflow->label;
  actor.via = core::ActorVia::extension(start.installed->ext_id, start.workflow->id,
                                        static_cast<std::uint32_t>(number));
  for (const ext::PermissionDef& permission : start.installed->manifest.permissions)
    actor.permissions.push_back(permission.id);
  const WorkflowServices* services = books.find_state<WorkflowServices>();
  if (services != nullptr && services->scope_permissions != nullptr) {
    for (std::string& granted : services->scope_permissions(start.installed->manifest.scopes))
      actor.permissions.push_back(std::move(granted));
  }
  return actor;
}

// For a run a member started by hand, only the grants that member holds too.
core::Actor workflow_actor(BooksContext& books, const RunStart& start, std::int64_t number) {
  core::Actor actor = all_workflow_grants(books, start, number);
  const std::optional<core::Actor>& person = books.state<WorkflowSession>().acting_for;
  if (!person) return actor;
  std::erase_if(actor.permissions, [&](const std::string& perm) {
    return !actor_ext_access_allowed(person, *start.installed, "wfStartRun", perm);
  });
  return actor;
}

// Who a run started by hand acts for, until its steps end: the principal
// signed in (none for the device owner, who holds every grant). The runs its
// steps trigger are the extension's own, as when the person takes the step.
class ActingForScope {
 public:
  ActingForScope(BooksContext& books, const RunStart& start)
      : session_(books.state<WorkflowSession>()),
        saved_(std::exchange(session_.acting_for, std::nullopt)) {
    if (start.started_by_hand) session_.acting_for = books.session_actor;
  }
  ~ActingForScope() { session_.acting_for = std::move(saved_); }
  ActingForScope(const ActingForScope&) = delete;
  ActingForScope& operator=(const ActingForScope&) = delete;

 private:
  WorkflowSession& session_;
  std::optional<core::Actor> saved_;
};

// Puts back the caller's actor, depth and run mark however the steps end.
class RunScope {
 public:
  RunScope(BooksContext& books, core::Actor actor)
      : books_(books),
        session_(books.state<WorkflowSession>()),
        saved_actor_(std::exchange(books.session_actor, std::move(actor))),
        saved_active_(std::exchange(session_.workflow_run_active, true)) {
    ++session_.run_depth;
  }
  ~RunScope() {
    --session_.run_depth;
    session_.workflow_run_active = saved_active_;
    books_.session_actor = std::move(saved_actor_);
  }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

 private:
  BooksContext& books_;
  WorkflowSession& session_;
  std::optional<core::Actor> saved_actor_;
  bool saved_active_;
};

// A refusal that guards the whole change, not a fault of this run's steps: a
// budget, or a step beyond the rights of the member the run acts for, who is
// answered as the step was.
bool ends_the_change(const BooksContext& books, const core::EngineError& error) {
  if (error.code == ext_refusal_code(ExtRefusalCode::BudgetExceeded)) return true;
  return books.find_state<WorkflowSession>()->acting_for && error.code == "NO_PERMISSION";
}

core::Status record_run_outcome(BooksContext& books, const RunState& run,
                                const core::Status& steps) {
  if (steps) {
    TAVORO_TRY(
        sql_execute(books.connection, "UPDATE wf_runs SET status='done' WHERE id=?", {run.run_id}));
    return {};
  }
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE wf_runs SET status='failed',failed_step=?,error_code=?,"
                         "error_message=?,todo=? WHERE id=?",
                         {run.current_step, steps.error().code, steps.error().message,
                          std::int64_t{run.failure_is_todo ? 1 : 0}, run.run_id}));
  return {};
}

// The book's own today where the entry handed it in; else (a run started
// outside the entry, as in the domain's own tests) the clock's date.
core::Result<std::string> run_day(BooksContext& books) {
  const WorkflowServices* services = books.find_state<WorkflowServices>();
  if (services != nullptr && services->books_today != nullptr) return services->books_today(books);
  const std::string now = TAVORO_TRY(clock_now_text(books));
  return now.substr(0, 10);
}

}  // namespace

core::Result<std::optional<std::string>> start_workflow_run(BooksContext& books,
                                                            const RunStart& start) {
  if (!require_ext_on(books, start.installed->ext_id)) return std::optional<std::string>{};
  const std::string now = TAVORO_TRY(clock_now_text(books));
  const std::string today = TAVORO_TRY(run_day(books));
  core::Json bound = TAVORO_TRY(bound_values(books, *start.installed));
  RunState run{.start = start,
               .run_id = {},
               .bound = std::move(bound),
               .step_results = {},
               .current_step = {},
               .failure_is_todo = true,
               .today = today};
  const bool holds = TAVORO_TRY(condition_holds(run));
  if (!holds) return std::optional<std::string>{};
  WorkflowSession& session = books.state<WorkflowSession>();
  if (!session.root_run_id) session.root_run_id = TAVORO_TRY(new_id(books));
  const std::string root = *session.root_run_id;
  TAVORO_TRY(check_run_budgets(books, root, start.installed->ext_id, run.today));
  run.run_id = TAVORO_TRY(new_id(books));
  const std::int64_t number = TAVORO_TRY(query_count(
      books.connection, "SELECT COALESCE(MAX(number),0)+1 AS n FROM wf_runs WHERE ext_id=?",
      {start.installed->ext_id}));
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO wf_runs(id,root_id,ext_id,workflow_id,number,depth,trigger_key,record_id,"
      "status,day,started_at) VALUES(?,?,?,?,?,?,?,?,'running',?,?)",
      {run.run_id, root, start.installed->ext_id, start.workflow->id, number,
       static_cast<std::int64_t>(session.run_depth + 1), start.trigger_key,
       sql_optional_text(start.record_id), run.today, now}));
  core::Status steps;
  {
    const ActingForScope acting_for(books, start);
    const RunScope scope(books, workflow_actor(books, start, number));
    steps = write_transaction(books, [&run, &start](BooksContext& inner) {
      return run_steps(inner, run, start.workflow->steps);
    });
    if (!steps && ends_the_change(books, steps.error())) return std::unexpected(steps.error());
  }
  TAVORO_TRY(record_run_outcome(books, run, steps));
  return std::optional<std::string>{run.run_id};
}

}  // namespace tavoro::db
