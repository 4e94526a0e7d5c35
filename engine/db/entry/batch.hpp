// Batch calls: a list of engine method calls run as one all-or-nothing write,
// each step passing the whole dispatcher head through the engine entry, a step's
// arguments able to refer to the results of the steps before it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/raw_json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/result_refs.hpp"

namespace tavoro::db {

inline constexpr std::size_t kMaxBatchSteps = 2'000;
inline constexpr std::size_t kMaxBatchLabelBytes = 4'096;

struct BatchStep {
  std::string method;
  std::vector<core::RawJson> args;
};

// Whether the method may be a step: its registry row says so (batch itself does
// not).
bool is_batchable_method(std::string_view method);

// How a step is called: the engine entry (dispatch), nested in the batch's write.
using BatchStepCall = std::function<core::Result<core::Json>(
    BooksContext& books, std::string_view method, std::span<const core::Json> args)>;

// The method batch: argument 1 the steps, argument 2 an optional label. The
// reply is the steps' results in step order; any failure leaves the book as it
// was. Steps are called through the engine entry; postEntry steps in a row are
// posted together, each checked as the entry checks it, the checks that do not
// depend on the entry made once for the row.
core::Result<core::Json> batch_command(BooksContext& books, std::span<const core::Json> args);

// The same with the step call given (tests stand in for the command bodies).
core::Result<core::Json> batch_command(BooksContext& books, std::span<const core::Json> args,
                                       const BatchStepCall& call);

// Runs the steps in order through `call`, then writes the audit event
// batch.apply; the first failure is returned. The caller holds the write.
core::Result<core::Json> apply_batch_steps(BooksContext& books, std::span<const BatchStep> steps,
                                           const std::optional<std::string>& label,
                                           const BatchStepCall& call);

}  // namespace tavoro::db
