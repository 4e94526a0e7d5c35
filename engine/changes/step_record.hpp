// One engine call of an assistant change: the method as the dispatcher knows
// it and its arguments. A plan's steps are these, and so is the call that puts
// an earlier state back when a change is undone. (The extension packages have
// a record of the same name; it is another type.)
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "changes/read_error.hpp"
#include "changes/record_shape.hpp"
#include "core/json.hpp"

namespace tavoro::changes {

struct Step {
  std::string method;            // "createInvoice", "recordStockMove"
  std::vector<core::Json> args;  // value trees, in the call's order

  bool operator==(const Step&) const = default;
};
const RecordShape& record_shape(RecordTag<Step>);

// From an object or the array of its two members; unknown members skipped.
ReadResult<Step> read_step(const core::Json& value);
ReadResult<std::vector<Step>> read_steps(const core::Json& value);

void write_step_json(std::string& out, const Step& step);

}  // namespace tavoro::changes
