// Starting one run: its budgets, its condition, its row, and its steps taken
// as the workflow's own actor inside a write level of their own, so that a
// failing step undoes only what the run did.
#include <nlohmann/json.hpp>
#include <utility>

#include "core/money.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/workflows/run_internals.hpp"

namespace tavoro::db {
namespace {

constexpr std::size_t kMaxRunDepth = ext::kRunDepthBudget;
constexpr auto kMaxRunsPerRoot = static_cast<std::int64_t>(ext::kRunsPerChangeBudget);
constexpr std::int64_t kMaxRunsPerDay = 2000;

constexpr std::string_view kTooDeep = "Automatic tasks started each other more than three deep.";
constexpr std::string_view kTooManyUnderRoot = "One change started more than 20 automatic tasks.";
constexpr std::string_view kTooManyToday =
    "This extension started more than 2,000 automatic tasks today.";
constexpr std::string_view kConditionUnreadable =
    "The condition of this automatic task could not be worked out.";

// Which budget, if any, keeps this run from starting: how deep runs started
// each other, how many one change let start, how many the extension let start
// today. A run over one is kept as skipped with this reason, and the person's
// own change stands.
core::Result<std::optional<std::string_view>> over_run_budget(BooksContext& books,
                                                              std::string_view ext_id,
                                                              const std::string& root,
                                                              const std::string& day) {
  const WorkflowSession& session = books.state<WorkflowSession>();
  if (session.run_depth >= kMaxRunDepth) return kTooDeep;
  const std::int64_t under_root = TAVORO_TRY(query_count(
      books.connection,
      "SELECT COUNT(*) AS n FROM ext_run_states WHERE root_id=? AND status<>'skipped'", {root}));
  if (under_root >= kMaxRunsPerRoot) return kTooManyUnderRoot;
  const std::int64_t today = TAVORO_TRY(query_count(
      books.connection,
      "SELECT COUNT(*) AS n FROM ext_run_states WHERE ext_id=? AND day=? AND status<>'skipped'",
      {std::string(ext_id), day}));
  if (today >= kMaxRunsPerDay) return kTooManyToday;
  return std::nullopt;
}

// Who a person's own act on a run acts for, until its steps end: the
// principal signed in (none for the device owner, who holds every grant). The
// runs its steps trigger are the extension's own, as when the person takes the
// step.
class ActingForScope {
 public:
  ActingForScope(BooksContext& books, const RunStart& start)
      : session_(books.state<WorkflowSession>()),
        saved_(std::exchange(session_.acting_for, std::nullopt)) {
    if (start.acts_for_caller) session_.acting_for = books.session_actor;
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

// The condition is read as the workflow's own actor, as its steps would act,
// so that a lookup in it reads nothing the run could not.
core::Result<bool> condition_holds(BooksContext& books, const RunState& run, std::int64_t number) {
  if (!run.start.workflow->when) return true;
  const ActingForScope acting_for(books, run.start);
  const RunScope scope(
      books, run_actor(books, run.start, number, books.state<WorkflowSession>().acting_for));
  const auto value = evaluate_expression(books, run, *run.start.workflow->when);
  if (!value) {
    return std::unexpected(ext_refusal(ExtRefusalCode::ConditionUnreadable, kConditionUnreadable));
  }
  return value->kind == ext::ExprValueKind::Boolean && value->boolean;
}

// A refusal that guards the whole call, not a fault of this run's steps: a
// step beyond the rights of the person the run acts for, who is answered as
// the step was.
bool ends_the_change(const BooksContext& books, const core::EngineError& error) {
  return books.find_state<WorkflowSession>()->acting_for && error.code == "NO_PERMISSION";
}

core::Status record_run_outcome(BooksContext& books, const RunState& run,
                                const core::Status& steps) {
  if (steps) return insert_run_event(books, run.run_id, run_done(run.value_minor));
  return insert_run_event(books, run.run_id,
                          run_failed(run.current_step, steps.error(), run.failure_is_todo));
}

bool reads_the_record(const core::Json& value) {
  if (value.is_string()) return value.get_ref<const std::string&>().starts_with("$record");
  if (value.is_object() || value.is_array()) {
    for (const core::Json& item : value) {
      if (reads_the_record(item)) return true;
    }
  }
  return false;
}

core::Status collect_holds(const RunStart& start, const WorkflowServices& services,
                           const std::vector<ext::Step>& steps, HoldReasons& reasons) {
  for (const ext::Step& step : steps) {
    if (step.branch) {
      TAVORO_TRY(collect_holds(start, services, step.branch->then_steps, reasons));
      TAVORO_TRY(collect_holds(start, services, step.branch->else_steps, reasons));
    }
    if (!step.call) continue;
    const WorkflowCallFacts facts =
        TAVORO_TRY(services.call_facts(*step.call, core::Json::object()));
    const bool member_money =
        moves_money(facts) && facts.class_rank <= kMoneyOutRank && !start.started_by_hand &&
        !start.trigger_key.starts_with("approval:") && step.args &&
        std::ranges::any_of(*step.args,
                            [](const auto& member) { return reads_the_record(member.second); });
    if (facts.class_rank > kSetupRank || facts.pivot || member_money) {
      reasons.hold = true;
      if (!facts.permission.empty()) reasons.permissions.push_back(facts.permission);
    }
  }
  return {};
}

// Takes the run's steps as the workflow's own actor in a write level of their
// own, and keeps the outcome on the run.
core::Status take_run_steps(BooksContext& books, RunState& run, std::int64_t number) {
  const RunStart& start = run.start;
  core::Status steps;
  {
    const ActingForScope acting_for(books, start);
    const RunScope scope(
        books, run_actor(books, start, number, books.state<WorkflowSession>().acting_for));
    steps = write_transaction(books, [&run, &start](BooksContext& inner) {
      return run_steps(inner, run, start.workflow->steps);
    });
    if (!steps && ends_the_change(books, steps.error())) return std::unexpected(steps.error());
  }
  return record_run_outcome(books, run, steps);
}

core::Result<RunState> new_run_state(BooksContext& books, const RunStart& start) {
  const std::string today = TAVORO_TRY(run_day(books));
  core::Json bound = TAVORO_TRY(bound_values(books, *start.installed));
  return RunState{.start = start,
                  .run_id = {},
                  .bound = std::move(bound),
                  .step_results = {},
                  .current_step = {},
                  .failure_is_todo = true,
                  .today = today,
                  .value_minor = 0,
                  .lookups = {}};
}

constexpr std::string_view kNotKept = "That automatic task run is not kept in these books.";
constexpr std::string_view kNotHeld = "This automatic task is not waiting for an OK.";
constexpr std::string_view kNotFailed = "Only an automatic task that failed can be tried again.";
// A kept run as a person's act on it starts it again: its extension and
// workflow as installed now, and its record as the book holds it. The copy the
// run keeps stands only for a record that is no list's (an approval's event, a
// built-in document's reply): a row from another device carries a copy, and
// the money a run posts is never what a peer says its record read.
struct KeptRun {
  InstalledExtension installed;
  RunStart start;
  bool approved = false;
};

core::Status read_kept_run(BooksContext& books, const RowMap& row, KeptRun& kept) {
  const std::string ext_id = TAVORO_TRY(row_string(row, "ext_id"));
  const std::string workflow_id = TAVORO_TRY(row_string(row, "workflow_id"));
  std::optional<InstalledExtension> installed = TAVORO_TRY(load_ext_install(books, ext_id));
  if (!installed || installed->uninstalled) return std::unexpected(core::not_found(kNotKept));
  kept.installed = std::move(*installed);
  const auto& workflows = kept.installed.manifest.workflows;
  const auto workflow = std::ranges::find(workflows, workflow_id, &ext::Workflow::id);
  if (workflow == workflows.end()) return std::unexpected(core::not_found(kNotKept));
  const std::string record_text = TAVORO_TRY(row_string(row, "record_json"));
  std::string trigger_key = TAVORO_TRY(row_string(row, "trigger_key"));
  const auto record_id = row.find("record_id");
  kept.start = RunStart{
      .installed = &kept.installed,
      .workflow = &*workflow,
      .trigger_key = std::move(trigger_key),
      .record_id = record_id != row.end() && std::holds_alternative<std::string>(record_id->second)
                       ? std::optional<std::string>(std::get<std::string>(record_id->second))
                       : std::nullopt,
      .record = core::parse_json(record_text),
      .started_by_hand = false,
      .acts_for_caller = true};
  kept.start.started_by_hand = kept.start.trigger_key == "manual";
  if (kept.start.record.is_discarded()) return std::unexpected(core::storage_error());
  if (kept.start.record_id) {
    const std::optional<XrRecordRow> record =
        TAVORO_TRY(load_xr_record(books, *kept.start.record_id));
    if (record) kept.start.record = TAVORO_TRY(record_for_run(books, record->id));
  }
  const auto approved_by = row.find("approved_by");
  kept.approved =
      approved_by != row.end() && std::holds_alternative<std::string>(approved_by->second);
  return {};
}

// The money the calls of a kept run would move, their amounts worked out from
// its record as the run would; none where one cannot be told before it runs.
std::optional<std::int64_t> planned_money(BooksContext& books, const RunState& run) {
  const WorkflowServices* services = books.find_state<WorkflowServices>();
  if (services == nullptr || services->call_facts == nullptr) return std::nullopt;
  std::int64_t moved = 0;
  for (const ext::Step& step : run.start.workflow->steps) {
    if (step.branch) return std::nullopt;
    if (!step.call) continue;
    core::Json body = core::Json::object();
    for (const auto& [key, value] : step.args.value_or(ext::JsonMap{})) {
      auto worked_out = step_value(books, run, value);
      if (!worked_out) return std::nullopt;
      body[key] = std::move(*worked_out);
    }
    const auto facts = services->call_facts(*step.call, body);
    if (!facts) return std::nullopt;
    if (!moves_money(*facts)) continue;
    const auto sum = core::add_amounts(moved, facts->value_minor);
    if (!sum) return std::nullopt;
    moved = *sum;
  }
  return moved;
}

bool refused_by_a_limit(const RowMap& row) {
  const auto message = row.find("error_message");
  if (message == row.end() || !std::holds_alternative<std::string>(message->second)) return false;
  const std::string& text = std::get<std::string>(message->second);
  return text == kOverRunLimit || text == kOverDailyCap;
}

// Whether running a kept run now, a failed one again or a held one on its OK,
// would pass the money limits: its money worked out and held to both limits as
// its calls would be; where that money cannot be told before it runs, a run a
// limit refused is not offered again that day.
core::Result<bool> act_within_limits(BooksContext& books, const RowMap& row,
                                     const RunStart& start) {
  RunState run = TAVORO_TRY(new_run_state(books, start));
  run.run_id = TAVORO_TRY(row_string(row, "id"));
  if (const std::optional<std::int64_t> moved = planned_money(books, run)) {
    const std::optional<std::string_view> over = TAVORO_TRY(money_over_limits(books, run, *moved));
    return !over;
  }
  if (!refused_by_a_limit(row)) return true;
  const std::string day = TAVORO_TRY(row_string(row, "state_day"));
  return day != run.today;
}

// A run stands "running" only inside the write that runs it, whose outcome
// follows in that write: one found so between writes is an OK whose outcome
// never came (a peer's, refused here), and it still waits for its OK.
std::string resting_status(std::string status) {
  return status == "running" ? std::string("held") : status;
}

}  // namespace

core::Result<RunOffer> run_offer(BooksContext& books, const RowMap& row) {
  RunOffer offer;
  std::string stored = TAVORO_TRY(row_string(row, "status"));
  const std::string status = resting_status(std::move(stored));
  if (status != "failed" && status != "held") return offer;
  KeptRun kept;
  if (!read_kept_run(books, row, kept)) return offer;
  if (!require_ext_on(books, kept.installed.ext_id)) return offer;
  if (status == "held") {
    const auto run = new_run_state(books, kept.start);
    if (run) offer.held_minor = planned_money(books, *run);
  }
  // An act is offered only where it can succeed now: a retry or an OK whose
  // money the limits would refuse is not.
  const bool within_limits = TAVORO_TRY(act_within_limits(books, row, kept.start));
  if (!within_limits) return offer;
  const HoldReasons reasons = TAVORO_TRY(hold_reasons(books, kept.start));
  const bool gives_the_ok = status == "held" || (reasons.hold && kept.approved);
  if (check_run_caller(books, kept.start, gives_the_ok ? RunAct::Approve : RunAct::Retry))
    offer.acts.emplace_back(status == "held" ? "approve" : "retry");
  return offer;
}

core::Result<std::optional<KeptRunFacts>> kept_run_facts(BooksContext& books,
                                                         std::string_view run_id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT * FROM ext_runs WHERE id=?", {std::string(run_id)}));
  if (!row) return std::optional<KeptRunFacts>();
  KeptRun kept;
  if (!read_kept_run(books, *row, kept)) return std::optional<KeptRunFacts>();
  const HoldReasons reasons = TAVORO_TRY(hold_reasons(books, kept.start));
  RunState run = TAVORO_TRY(new_run_state(books, kept.start));
  run.run_id = std::string(run_id);
  return KeptRunFacts{.holds = reasons.hold, .money = planned_money(books, run)};
}

core::Result<HoldReasons> hold_reasons(BooksContext& books, const RunStart& start) {
  HoldReasons reasons;
  const WorkflowServices* services = books.find_state<WorkflowServices>();
  if (services == nullptr || services->call_facts == nullptr) return reasons;
  TAVORO_TRY(collect_holds(start, *services, start.workflow->steps, reasons));
  return reasons;
}

core::Result<std::optional<std::string>> start_workflow_run(BooksContext& books,
                                                            const RunStart& start) {
  if (!require_ext_on(books, start.installed->ext_id)) return std::optional<std::string>{};
  const std::string now = TAVORO_TRY(clock_now_text(books));
  RunState run = TAVORO_TRY(new_run_state(books, start));
  const std::int64_t number = TAVORO_TRY(next_run_number(books, start.installed->ext_id));
  const bool holds = TAVORO_TRY(condition_holds(books, run, number));
  if (!holds) return std::optional<std::string>{};
  WorkflowSession& session = books.state<WorkflowSession>();
  if (!session.root_run_id) session.root_run_id = TAVORO_TRY(new_id(books));
  const std::string root = *session.root_run_id;
  const std::optional<std::string_view> over_budget =
      TAVORO_TRY(over_run_budget(books, start.installed->ext_id, root, run.today));
  run.run_id = TAVORO_TRY(new_id(books));
  TAVORO_TRY(insert_run_row(books, RunRow{.start = start,
                                          .id = run.run_id,
                                          .root_id = root,
                                          .number = number,
                                          .depth = static_cast<std::int64_t>(session.run_depth + 1),
                                          .day = run.today,
                                          .started_at = now}));
  if (over_budget) {
    // The person's own change stands; the run says why nothing of it was done.
    TAVORO_TRY(insert_run_event(books, run.run_id, run_skipped(*over_budget)));
    return std::optional<std::string>{run.run_id};
  }
  const HoldReasons reasons = TAVORO_TRY(hold_reasons(books, start));
  if (reasons.hold) {
    TAVORO_TRY(insert_run_event(books, run.run_id, run_held()));
    return std::optional<std::string>{run.run_id};
  }
  TAVORO_TRY(take_run_steps(books, run, number));
  return std::optional<std::string>{run.run_id};
}

core::Status resume_workflow_run(BooksContext& books, std::string_view run_id, RunResume resume) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT * FROM ext_run_states WHERE id=?", {std::string(run_id)}));
  if (!row) return std::unexpected(core::not_found(kNotKept));
  std::string stored = TAVORO_TRY(row_string(*row, "status"));
  const std::string status = resting_status(std::move(stored));
  if (resume == RunResume::Approve && status != "held")
    return std::unexpected(core::invalid_input(kNotHeld));
  if (resume == RunResume::Retry && status != "failed")
    return std::unexpected(core::invalid_input(kNotFailed));
  KeptRun kept;
  TAVORO_TRY(read_kept_run(books, *row, kept));
  TAVORO_TRY(require_ext_on(books, kept.installed.ext_id));
  const RunStart& start = kept.start;
  const HoldReasons reasons = TAVORO_TRY(hold_reasons(books, start));
  const bool approved = kept.approved;
  // Trying an approved run again runs what waited for the OK: it asks what
  // the OK asks.
  const bool gives_the_ok = resume == RunResume::Approve || (reasons.hold && approved);
  TAVORO_TRY(check_run_caller(books, start, gives_the_ok ? RunAct::Approve : RunAct::Retry));
  if (resume == RunResume::Approve) {
    const std::string person = books.session_actor ? books.session_actor->id : "device-owner";
    TAVORO_TRY(insert_run_event(books, run_id, run_approved(person)));
  } else if (reasons.hold && !approved) {
    return insert_run_event(books, run_id, run_held());
  }
  RunState run = TAVORO_TRY(new_run_state(books, start));
  run.run_id = std::string(run_id);
  const std::int64_t number = TAVORO_TRY(row_int(*row, "number"));
  WorkflowSession& session = books.state<WorkflowSession>();
  if (!session.root_run_id) session.root_run_id = TAVORO_TRY(new_id(books));
  return take_run_steps(books, run, number);
}

}  // namespace tavoro::db
