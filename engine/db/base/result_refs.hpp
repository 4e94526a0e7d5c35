// References from one engine call's arguments to the results of the calls
// before it: the batch method, the assistant's plan steps and workflow runs all
// bind their steps this way just before each step runs.
#pragma once

#include <cstddef>
#include <span>

#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::db {

inline constexpr std::size_t kMaxBatchRefDepth = 64;

// The value with every reference to an earlier result replaced: {"$result": i,
// "path": [...]} by (a part of) result i, {"$json": v} by the compact JSON text
// of v resolved. A walk that stops at the first error.
core::Result<core::Json> resolve_batch_refs(const core::Json& value,
                                            std::span<const core::Json> results, std::size_t depth);

}  // namespace tavoro::db
