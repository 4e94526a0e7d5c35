// What the assistant's planner makes of one proposed change set: the preview
// the person reviews, the engine calls that make the change, the checks before
// and after them, the keys that recognise a repeat, and what undoes it. Its
// compact text is what the preview hash is taken over, so the same plan gives
// the same bytes on every run.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "changes/assertion_record.hpp"
#include "changes/preview_record.hpp"
#include "changes/read_error.hpp"
#include "changes/record_shape.hpp"
#include "changes/step_record.hpp"
#include "changes/undo_records.hpp"
#include "core/json.hpp"

namespace tavoro::changes {

// After the dry run, preview line `line` has its stock levels before and after
// filled in from the result of step `step`. Written as [step,line].
struct StockLine {
  std::uint64_t step = 0;
  std::uint64_t line = 0;

  bool operator==(const StockLine&) const = default;
};

struct Plan {
  AiPreview preview;
  std::vector<Step> steps;  // in the order they run
  std::vector<Assertion> pre;
  // One value tree per step: what it returned in the dry run, as the apply
  // check compares it.
  std::vector<core::Json> expected;
  // What reading the saved records back gave after the dry run.
  std::vector<core::Json> post_expected;
  std::vector<std::string> dedup_keys;
  std::vector<std::string> kinds;   // record kinds, each once, in the order first met
  std::vector<std::string> blocks;  // modules, each once, in the order first met
  std::vector<Undo> undo;
  UndoGroups undo_groups;                   // one group per proposed operation
  std::vector<std::string> completed_undo;  // the changes this one undoes
  std::vector<StockLine> stock_lines;

  bool operator==(const Plan&) const = default;
};
const RecordShape& record_shape(RecordTag<Plan>);

// From a document or value tree: an object (unknown members skipped) or the
// array of its twelve members.
ReadResult<Plan> read_plan_json(const core::Json& value);
// From the whole of a text.
ReadResult<Plan> read_plan_text(std::string_view text);

// Appends the plan's compact text; the preview hash is taken over it.
void write_plan_json(std::string& out, const Plan& plan);

}  // namespace tavoro::changes
