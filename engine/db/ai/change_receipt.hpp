// The receipt an applied change leaves on its row, worked out right after its
// steps ran and matched the preview, inside the same write: the documents made
// or changed with their numbers and totals, the entries posted and what their
// accounts hold now, the undo entries with every reference of the run filled
// in, guards that let an undo notice later edits, and the documents still on
// their way to the fiscal device.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "changes/plan_record.hpp"
#include "changes/receipt_records.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/engine_call.hpp"
#include "db/ai/step_runner.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// The member as text; MISSING_VALUE "Provide <name>." otherwise.
core::Result<std::string> required_text_field(const core::Json& object, std::string_view name);
// The member as a whole number (STORAGE_ERROR otherwise) within the safe range
// of minor units (INVALID_AMOUNT otherwise).
core::Result<std::int64_t> required_integer_field(const core::Json& object, std::string_view name);

// Every text under the keys `id`, `entryId` and `lineId` anywhere inside the
// value, in document order, and the value itself when it is a text.
void collect_record_ids(const core::Json& value, std::vector<std::string>& out);

// The ids of the created journal entries, in created order.
std::vector<std::string> created_entry_ids(std::span<const changes::AiCreatedRecord> created);

// The invoices and stock moves the steps sent on to the fiscal device, when
// the plan touches it.
std::vector<changes::AiAfterEffect> after_effect_items(const changes::Plan& plan,
                                                       std::span<const core::Json> results);

// The receipt of the run of the plan's steps. Every read runs as the acting
// person and needs their assistant read permission; today comes through the
// context reads.
core::Result<changes::Applied> assemble_change_receipt(BooksContext& books,
                                                       const AiEngineCalls& calls,
                                                       const changes::Plan& plan,
                                                       const PlanStepRun& run);

}  // namespace tavoro::db
