// The batch method, its step list and the resolution of references to earlier
// results.
#include "db/entry/batch.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "core/arg_record.hpp"
#include "core/registry.hpp"
#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/write_reply.hpp"
#include "db/books/journal/journal_commands.hpp"
#include "db/entry/command_group.hpp"
#include "db/entry/dispatch_head.hpp"
#include "db/entry/entry.hpp"
#include "db/payroll_links/payroll_links.hpp"

namespace tavoro::db {

namespace {

const AuditAction kAuditBatchApply{"batch.apply", kAuditOpen};

}  // namespace

// A step is {"method", "args"} or the list [method, args].
constexpr auto record_fields(core::RecordTag<BatchStep>) {
  return core::list_fields(core::member<&BatchStep::method, core::as_text>("method"),
                           core::member<&BatchStep::args, core::as_list<core::as_raw>>("args"));
}

namespace {

constexpr std::string_view kNotBatchable = "This request can't be part of a batch";

core::Result<std::vector<BatchStep>> read_steps(const core::Json& argument) {
  auto steps = core::read_checked_value<core::as_list<core::as_record<BatchStep>>>(argument);
  if (!steps) return std::unexpected(core::invalid_input(kNotBatchable));
  for (const BatchStep& step : *steps) {
    if (!is_batchable_method(step.method))
      return std::unexpected(core::invalid_input(kNotBatchable));
  }
  return std::move(*steps);
}

core::Status check_batch_size(std::size_t steps, const std::optional<std::string>& label) {
  if (steps == 0) return std::unexpected(core::invalid_input("Nothing to apply"));
  if (steps > kMaxBatchSteps) {
    return std::unexpected(
        core::invalid_input("Too many changes at once. Apply them in smaller groups"));
  }
  if (label && label->size() > kMaxBatchLabelBytes) {
    return std::unexpected(core::invalid_input("Shorten the batch label"));
  }
  return {};
}

constexpr std::string_view kPostEntry = "postEntry";

// The engine entry for the steps of a batch, except that postEntry steps in a
// row share what none of them changes (PostingFacts): the company record and
// the lock, the accounts, the default branch and the chain's head are read once
// for the run rather than once a step. Each step still passes the dispatcher
// head and every check of its own, in dispatch's order, so it is refused
// exactly as dispatch would refuse it. Any other step ends the run; a run that
// workflows listen to goes through dispatch, step by step.
class BatchDispatch {
 public:
  core::Result<core::Json> operator()(BooksContext& books, std::string_view method,
                                      std::span<const core::Json> args) {
    if (method != kPostEntry) {
      run_.reset();
      return dispatch(books, method, args);
    }
    if (!run_) run_.emplace(Run{.shared = !workflows_listen(books, method), .facts = {}});
    if (!run_->shared) return dispatch(books, method, args);
    const bool nested = std::exchange(books.in_dispatch, true);
    core::Result<core::Json> reply = post_in_run(books, args);
    books.in_dispatch = nested;
    return reply;
  }

 private:
  struct Run {
    bool shared = false;
    PostingFacts facts;
  };

  core::Result<core::Json> post_in_run(BooksContext& books, std::span<const core::Json> args) {
    TAVORO_TRY(check_dispatch_call(books, kPostEntry, args));
    core::Json reply = TAVORO_TRY(post_entry_in_write(books, run_->facts, args));
    TAVORO_TRY(redact_reply(reply, books));
    return reply;
  }

  std::optional<Run> run_;
};

}  // namespace

bool is_batchable_method(std::string_view method) {
  return core::method_has(method, core::MethodFact::Batchable);
}

core::Result<core::Json> apply_batch_steps(BooksContext& books, std::span<const BatchStep> steps,
                                           const std::optional<std::string>& label,
                                           const BatchStepCall& call) {
  std::vector<core::Json> results;
  results.reserve(steps.size());
  for (const BatchStep& step : steps) {
    std::vector<core::Json> args;
    args.reserve(step.args.size());
    for (const core::RawJson& arg : step.args) {
      core::Json resolved_arg = TAVORO_TRY(resolve_batch_refs(arg.value(), results, 0));
      args.push_back(std::move(resolved_arg));
    }
    core::Json result = TAVORO_TRY(call(books, step.method, args));
    results.push_back(std::move(result));
  }
  const core::Json detail{{"label", label ? core::Json(*label) : core::Json(nullptr)},
                          {"steps", steps.size()}};
  TAVORO_TRY(write_audit_log(books, kAuditBatchApply, detail));
  return core::Json(std::move(results));
}

core::Result<core::Json> batch_command(BooksContext& books, std::span<const core::Json> args) {
  BatchDispatch steps;
  return batch_command(books, args, std::ref(steps));
}

core::Result<core::Json> batch_command(BooksContext& books, std::span<const core::Json> args,
                                       const BatchStepCall& call) {
  const std::vector<BatchStep> steps = TAVORO_TRY(read_steps(argument_at(args, 0)));
  const std::optional<std::string> label =
      TAVORO_TRY(core::read_checked_value<core::as_optional<core::as_text>>(argument_at(args, 1)));
  TAVORO_TRY(check_batch_size(steps.size(), label));
  return write_transaction_reply(
      books, [&](BooksContext& inner) { return apply_batch_steps(inner, steps, label, call); });
}

}  // namespace tavoro::db
