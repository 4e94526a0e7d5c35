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

// A step is {"method", "args"} or the list [method, args].
constexpr auto record_fields(core::RecordTag<BatchStep>) {
  return core::list_fields(core::member<&BatchStep::method, core::as_text>("method"),
                           core::member<&BatchStep::args, core::as_list<core::as_raw>>("args"));
}

namespace {

constexpr std::string_view kNotBatchable = "This request can't be part of a batch";
constexpr std::string_view kStepNotRun = "A batch step refers to a step that has not run";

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

// A path element picks a list item (negative counts from the end) or an object
// member; anything else, and any miss, gives null, from which the walk goes on.
core::Json step_into(const core::Json& current, const core::Json& element) {
  if (current.is_array() && element.is_number_integer()) {
    const auto size = static_cast<std::int64_t>(current.size());
    std::int64_t index = element.is_number_unsigned()
                             ? static_cast<std::int64_t>(std::min<std::uint64_t>(
                                   element.get<std::uint64_t>(), static_cast<std::uint64_t>(size)))
                             : element.get<std::int64_t>();
    if (index < 0) index += size;
    if (index < 0 || index >= size) return nullptr;
    return current[static_cast<std::size_t>(index)];
  }
  if (current.is_object() && element.is_string()) {
    const auto found = current.find(element.get_ref<const std::string&>());
    return found == current.end() ? core::Json(nullptr) : *found;
  }
  return nullptr;
}

// The step index of a result reference: a whole number below the number of
// steps run so far.
std::optional<std::size_t> step_index(const core::Json& index, std::size_t steps_run) {
  std::uint64_t number = 0;
  if (index.is_number_unsigned()) {
    number = index.get<std::uint64_t>();
  } else if (index.is_number_integer() && index.get<std::int64_t>() >= 0) {
    number = static_cast<std::uint64_t>(index.get<std::int64_t>());
  } else {
    return std::nullopt;
  }
  if (number >= steps_run) return std::nullopt;
  return static_cast<std::size_t>(number);
}

core::Result<core::Json> resolve_result_ref(const core::Json& ref,
                                            std::span<const core::Json> results) {
  const std::optional<std::size_t> index = step_index(*ref.find("$result"), results.size());
  if (!index) return std::unexpected(core::invalid_input(kStepNotRun));
  core::Json value = results[*index];
  const auto path = ref.find("path");
  if (path == ref.end()) return value;
  if (!path->is_array()) {
    return std::unexpected(core::invalid_input("A batch result path must be an array"));
  }
  for (const core::Json& element : *path) value = step_into(value, element);
  return value;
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

core::Result<core::Json> resolve_batch_refs(const core::Json& value,
                                            std::span<const core::Json> results,
                                            std::size_t depth) {
  if (depth > kMaxBatchRefDepth) {
    return std::unexpected(core::invalid_input("This batch is too deeply nested"));
  }
  if (value.is_array()) {
    core::Json resolved = core::Json::array();
    for (const core::Json& item : value) {
      core::Json resolved_item = TAVORO_TRY(resolve_batch_refs(item, results, depth + 1));
      resolved.push_back(std::move(resolved_item));
    }
    return resolved;
  }
  if (!value.is_object()) return value;
  if (value.contains("$result")) return resolve_result_ref(value, results);
  if (const auto inner = value.find("$json"); inner != value.end()) {
    const core::Json resolved = TAVORO_TRY(resolve_batch_refs(*inner, results, depth + 1));
    std::string text = TAVORO_TRY(compact_json_text(resolved));
    return core::Json(std::move(text));
  }
  core::Json resolved = core::Json::object();
  for (const auto& [name, member_value] : value.items()) {
    resolved[name] = TAVORO_TRY(resolve_batch_refs(member_value, results, depth + 1));
  }
  return resolved;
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
  TAVORO_TRY(write_audit_log(books, "batch.apply", detail));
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
