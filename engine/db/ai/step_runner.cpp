/*
 * Feeds the replies of earlier steps into the arguments of later ones and gathers what the run
 * produced in one PlanStepRun. While run_plan_steps loops, HostDraws wraps the books' id source
 * and clock so that their answers land in that same record. A failure returns at once, and the
 * destructors of the scope objects put the books back.
 */
#include "db/ai/step_runner.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "core/actor.hpp"
#include "core/result.hpp"
#include "db/ai/assistant_gate.hpp"
#include "db/base/result_refs.hpp"
#include "db/ext/ext.hpp"

namespace tavoro::db {
namespace {

// Notes every id the run draws from the host and every clock text it reads,
// until the run ends.
class HostDraws {
 public:
  // The wrappers hold `this` and a reference to the run, so both must stay in place while
  // installed. A source that is empty stays empty, so code testing for one sees no change.
  HostDraws(BooksContext& books, PlanStepRun& run)
      : books_(books), ids_(books.host_id_source), clock_(books.host_clock) {
    if (ids_) {
      books.host_id_source = [this, &run] {
        std::string id = ids_();
        run.minted_ids.push_back(id);
        return id;
      };
    }
    if (clock_) {
      books.host_clock = [this, &run] {
        std::string now = clock_();
        run.clock_reads.push_back(now);
        return now;
      };
    }
  }
  HostDraws(const HostDraws&) = delete;
  HostDraws& operator=(const HostDraws&) = delete;
  ~HostDraws() {
    books_.host_id_source = std::move(ids_);
    books_.host_clock = std::move(clock_);
  }

 private:
  BooksContext& books_;
  HostIdSource ids_;
  HostClock clock_;
};

core::Result<core::Json> dispatch_step(BooksContext& books, const AiEngineCall& call,
                                       const changes::Step& step,
                                       std::span<const core::Json> args) {
  // The scope lasts for this one call, so the method gate, checked before it, still sees the
  // books' own session actor.
  const AssistantCallScope scope(books, true);
  return call(books, step.method, args);
}

}  // namespace

core::Actor ai_step_actor(const BooksContext& books) {
  // Works on a copy, so the session actor keeps its own `via`.
  core::Actor actor = books.session_actor ? *books.session_actor : core::device_owner_actor();
  actor.via = core::ActorVia::assistant();
  return actor;
}

core::Result<std::vector<core::Json>> bind_step_results(std::span<const core::Json> args,
                                                        std::span<const core::Json> results) {
  std::vector<core::Json> bound;
  bound.reserve(args.size());
  for (const core::Json& arg : args) {
    core::Json value = TAVORO_TRY(resolve_batch_refs(arg, results, 0));
    bound.push_back(std::move(value));
  }
  return bound;
}

core::Result<PlanStepRun> run_plan_steps(BooksContext& books, const AiEngineCall& call,
                                         std::span<const changes::Step> steps) {
  PlanStepRun run;
  run.results.reserve(steps.size());
  // Declared after `run` and so destroyed before it: the wrappers never outlive the vectors they
  // append to.
  const HostDraws draws(books, run);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const changes::Step& step = steps[i];
    // Step i can reach results 0 to i-1 only, because its own reply is added after the dispatch.
    const std::vector<core::Json> args = TAVORO_TRY(bind_step_results(step.args, run.results));
    // Must come before the dispatch, since the step's new rows are found against this snapshot;
    // `i` then tags them with their step.
    const std::vector<PlanStepMarker> snapshot = TAVORO_TRY(take_plan_step_snapshot(books));
    TAVORO_TRY(ai_check_method(books, step.method));
    core::Json reply = TAVORO_TRY(dispatch_step(books, call, step, args));
    run.results.push_back(std::move(reply));
    std::vector<changes::AiCreatedRecord> created =
        TAVORO_TRY(load_created_record_rows(books, snapshot, i));
    for (changes::AiCreatedRecord& record : created) run.created.push_back(std::move(record));
  }
  // Read once all the steps have run, over the complete list, so that seals and created records
  // match by index.
  run.created_seals = TAVORO_TRY(load_created_seals(books, run.created));
  return run;
}

}  // namespace tavoro::db
