// How the apply proves it did what the preview showed: the read-backs that show
// the records each step saved, the evaluation of a condition on the books, and
// the rule by which two results are the same.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "changes/assertion_record.hpp"
#include "changes/plan_record.hpp"
#include "changes/receipt_records.hpp"
#include "changes/step_record.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/engine_call.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// Refuses, before any step runs, a plan with a step that has no read-back
// (OUT_OF_COVERAGE) or a read-back the person may not read: checked only after
// the steps, the steps would already have run for someone who can never be
// shown what they did.
core::Status require_read_backs_allowed(BooksContext& books, std::span<const changes::Step> steps);

// The replies of the read-backs of the steps (each distinct call once, in the
// order first needed), the steps paired with their results by position. A step
// method without a read-back is OUT_OF_COVERAGE; every read's permission is
// checked before any read runs. The journal is read by id: given the records
// the run created, its entries (an entry is sealed once posted, so they are
// every journal row the steps saved); otherwise the entries the steps and
// their replies name. Neither the whole journal nor the days between the
// first and last entry's date are read, so a check follows the change's size.
core::Result<std::vector<core::Json>> check_step_results(
    BooksContext& books, const AiEngineCall& call, std::span<const changes::Step> steps,
    std::span<const core::Json> results, std::span<const changes::AiCreatedRecord> created = {});

// The reply of the assertion's read, narrowed to the elements whose `id`,
// `reversesId` or `itemId` is one of its selection (when it has one).
core::Result<core::Json> evaluate_assertion(BooksContext& books, const AiEngineCall& call,
                                            const changes::Assertion& assertion);

// The elements of a list whose `id`, `reversesId` or `itemId` is one of the
// ids, in the list's order; null when the value is no list.
core::Json listed_elements(const core::Json& list, std::span<const std::string> ids);

// Every text the value holds, at any depth: the records a step names.
void gather_run_texts(const core::Json& value, std::vector<std::string>& texts);

// Narrows each whole-list read of the plan to the records its steps name: a
// record of the list that no step touches is not what the change shows or
// reads, and another person adding one is no reason to review it again. A read
// whose list holds none of them keeps an empty selection that no record id can
// match.
void narrow_plan_reads(changes::Plan& plan);

// Same type and value: numbers exactly, arrays in order, objects as sets of
// members whatever their order.
bool run_values_equal(const core::Json& a, const core::Json& b);
bool run_value_lists_equal(std::span<const core::Json> a, std::span<const core::Json> b);

}  // namespace tavoro::db
