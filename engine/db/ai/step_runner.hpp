// How the steps of an assistant change run: one after another through the
// engine's own dispatcher, each as the acting person marked as coming through
// the assistant and passed by the assistant's method gate first, with
// references to earlier steps' results bound just before the step runs. The
// preview (rolled back) and the apply (kept) run them the same way, so both see
// exactly the same behaviour.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "changes/step_record.hpp"
#include "core/actor.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/engine_call.hpp"
#include "db/ai/run_values.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

struct PlanStepRun {
  std::vector<core::Json> results;                // one reply per step, in step order
  std::vector<changes::AiCreatedRecord> created;  // in step order, each tagged with its step
  std::vector<std::string> minted_ids;            // every id drawn from the host, in order
  std::vector<std::string> clock_reads;           // every clock text read, in order
  std::vector<std::string> created_seals;         // the seal of each created record, or ""

  // The names under which the run's results compare with another run's.
  RunNames names() const { return RunNames{created, minted_ids, clock_reads, created_seals}; }
};

// The acting person as a step sees them: the signed-in member, or the device
// owner with every grant, in both cases come through the assistant so that the
// method's own checks and audit rows see an assistant call.
core::Actor ai_step_actor(const BooksContext& books);

// The assistant acts for one nested dispatch: its step actor is installed and
// the apply marker set to `applying` (raised for a step of an approved plan,
// lowered for a tool call), and both are put back however the dispatch ends.
class AssistantCallScope {
 public:
  AssistantCallScope(BooksContext& books, bool applying)
      : books_(books),
        actor_(std::exchange(books.session_actor, ai_step_actor(books))),
        apply_(std::exchange(books.assistant_apply, applying)) {}
  AssistantCallScope(const AssistantCallScope&) = delete;
  AssistantCallScope& operator=(const AssistantCallScope&) = delete;
  ~AssistantCallScope() {
    books_.session_actor = std::move(actor_);
    books_.assistant_apply = apply_;
  }

 private:
  BooksContext& books_;
  std::optional<core::Actor> actor_;
  bool apply_;
};

// The arguments with every {"$result": i, "path": [...]} and {"$json": v}
// replaced from the results of the steps run so far; the first resolution
// error is returned.
core::Result<std::vector<core::Json>> bind_step_results(std::span<const core::Json> args,
                                                        std::span<const core::Json> results);

// Runs the steps in order inside the caller's write (it opens none); the first
// error ends the run and is returned unchanged. The acting person and the
// books' assistant apply flag are put back after every step, also a failing one.
core::Result<PlanStepRun> run_plan_steps(BooksContext& books, const AiEngineCall& call,
                                         std::span<const changes::Step> steps);

}  // namespace tavoro::db
