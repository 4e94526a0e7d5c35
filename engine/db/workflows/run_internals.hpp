// What the run files share beneath the domain header: the state of one run
// while its steps go, the values its expressions read, and its steps.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "db/workflows/workflows.hpp"
#include "ext/expr/expr_eval.hpp"

namespace tavoro::db {

struct RunState {
  const RunStart& start;
  std::string run_id;
  core::Json bound = core::Json::object();  // slot and param values by id
  std::map<std::string, core::Json> step_results;
  // The step under way, and whether its failure is left to a person.
  std::string current_step;
  bool failure_is_todo = true;
  std::string today;
  // Minor units of money the run's calls have moved so far.
  std::int64_t value_minor = 0;
  // What each Look op a lookup named answered, so that the run calls it once
  // however many expressions read it; none where the op refused.
  mutable std::map<std::string, std::optional<core::Json>> lookups;
};

// The ranks of the effect classes the runs treat apart: only a read op may
// answer a lookup, a call that posts or pays counts against the money limits,
// and one past Setup waits for a person's OK.
inline constexpr std::uint8_t kLookRank = 0;
inline constexpr std::uint8_t kPostRank = 2;
inline constexpr std::uint8_t kSetupRank = 3;
inline constexpr std::uint8_t kMoneyOutRank = 4;

inline bool moves_money(const WorkflowCallFacts& facts) {
  return facts.class_rank == kPostRank || facts.class_rank >= kMoneyOutRank;
}

// A run's own value limit refusing its money, and the extension's daily one.
inline constexpr std::string_view kOverRunLimit =
    "This automatic task would move more money in one run than its limit allows.";
inline constexpr std::string_view kOverDailyCap =
    "This extension's automatic tasks would move more money today than its daily amount limit "
    "allows.";

// Which limit, if any, refuses a run that would move `moved` minor units in
// all: its own, or the day's with the money every done event dated today
// moved counted, whichever day its run started and however many devices ran
// it. One rule for the run's calls and for what it is offered.
core::Result<std::optional<std::string_view>> money_over_limits(BooksContext& books,
                                                                const RunState& run,
                                                                std::int64_t moved);

// Why a run waits for a person's OK before any step of it: a call past Setup,
// a pivot, or money that a member entered on the record posted by a task that
// neither an approval nor a person's own start set off.
struct HoldReasons {
  bool hold = false;
  std::vector<std::string> permissions;  // what the person giving the OK must hold
};

core::Result<HoldReasons> hold_reasons(BooksContext& books, const RunStart& start);

// The actor a run's steps act as: the workflow with its extension's grants,
// for a person only those they hold too (none: the workflow's own).
core::Actor run_actor(BooksContext& books, const RunStart& start, std::int64_t number,
                      const std::optional<core::Actor>& person);

// The values of the extension's slots and params: what is bound, else a
// param's default.
core::Result<core::Json> bound_values(BooksContext& books, const InstalledExtension& installed);

// `$record.<key>`, `$param.<id>`, `$slot.<id>` and `$steps.<id>.<key>`; a
// reference that names nothing has no value. A lookup calls its Look op with
// no arguments as the run's actor and reads the field of what it answers (of
// its first row, for a list); a refusal or a field it lacks has no value.
class RunEnvironment final : public ext::ExprEnvironment {
 public:
  RunEnvironment(BooksContext& books, const RunState& run) : books_(books), run_(run) {}
  core::Result<ext::ExprValue> reference(const ext::ExprReference& reference) const override;
  core::Result<ext::ExprValue> lookup(std::string_view op, std::string_view field) const override;
  std::string today() const override { return run_.today; }

 private:
  BooksContext& books_;
  const RunState& run_;
};

// An expression's value; failures as the evaluator gives them.
core::Result<ext::ExprValue> evaluate_expression(BooksContext& books, const RunState& run,
                                                 const core::Json& expression);

// A step's value: a reference or an expression is worked out, any other JSON
// value is taken as written.
core::Result<core::Json> step_value(BooksContext& books, const RunState& run,
                                    const core::Json& value);

// A run as it starts: what it is about, its place among the runs and its day.
struct RunRow {
  const RunStart& start;
  std::string id;
  std::string root_id;
  std::int64_t number = 0;
  std::int64_t depth = 0;
  std::string day;
  std::string started_at;
};

// One change of what became of a run. The person who gave it the OK stays on
// every later event unless one names another.
struct RunEvent {
  std::string status;
  std::optional<std::string> failed_step;
  std::optional<std::string> error_code;
  std::optional<std::string> error_message;
  bool todo = false;
  std::int64_t value_minor = 0;
  std::optional<std::string> approved_by;
};

// The events of a run's life: started (or started again), held for an OK,
// given it by a person, done with the money it moved, failed at a step, or
// skipped by a budget.
RunEvent run_running();
RunEvent run_held();
RunEvent run_approved(std::string person);
RunEvent run_done(std::int64_t value_minor);
RunEvent run_failed(std::string step, const core::EngineError& error, bool todo);
RunEvent run_skipped(std::string_view reason);

// The book's own today where the entry handed it in; else (a run started
// outside the entry, as in the domain's own tests) the clock's date. A run's
// start and each of its events are dated by it.
core::Result<std::string> run_day(BooksContext& books);

// The next number of the extension's runs, counted over every device's runs
// the book holds, read inside the write that starts the run.
core::Result<std::int64_t> next_run_number(BooksContext& books, std::string_view ext_id);

// Keeps the run's start (ext_runs) with its first event, "running".
core::Status insert_run_row(BooksContext& books, const RunRow& run);

// Appends an event to the run's history (ext_run_events); the latest stands.
core::Status insert_run_event(BooksContext& books, std::string_view run_id, const RunEvent& event);

// The record as `$record` reads it: its reply with its fields also at the top.
core::Result<core::Json> record_for_run(BooksContext& books, std::string_view id);

// What a kept run's own transitions hang on, read now: whether its steps wait
// for a person's OK, and the money they would post from its record as the
// book holds it (none where that cannot be told before they run).
struct KeptRunFacts {
  bool holds = false;
  std::optional<std::int64_t> money;
};
core::Result<std::optional<KeptRunFacts>> kept_run_facts(BooksContext& books,
                                                         std::string_view run_id);

// Runs the steps in order; the first failure ends them.
core::Status run_steps(BooksContext& books, RunState& run, const std::vector<ext::Step>& steps);

}  // namespace tavoro::db
