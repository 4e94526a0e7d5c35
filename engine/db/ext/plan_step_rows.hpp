// The rows of the books a plan's step created, for the step runners of the
// assistant's plans and of workflow runs alike: a snapshot of 30 watched tables
// taken before the step, and after it the rows the snapshot did not hold, each
// as the created record the plan keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "changes/receipt_records.hpp"
#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// What a snapshot holds of one watched table: its highest rowid, or, for the
// tables whose rows are written again under the same key (a bill's lines, an
// order's lines, approval submissions), the JSON array text of every key.
using PlanStepMarker = std::variant<std::int64_t, std::string>;

// One marker per watched table, in the tables' fixed order. A failing read
// ends the snapshot with its error, and the step must not run.
core::Result<std::vector<PlanStepMarker>> take_plan_step_snapshot(BooksContext& books);

// The rows not held by the snapshot, table by table in the fixed order and in
// rowid order within a table, each tagged with `step`. The markers pair with
// the tables by position: a shorter snapshot looks at the first tables only,
// markers past the last table are passed over.
core::Result<std::vector<changes::AiCreatedRecord>> load_created_record_rows(
    BooksContext& books, std::span<const PlanStepMarker> snapshot, std::size_t step);

}  // namespace tavoro::db
