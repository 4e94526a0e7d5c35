// A condition on the books: what an engine read method returns for its
// arguments, narrowed to some record ids or whole, must equal a value. A plan
// checks its preconditions so before its steps run; an applied change keeps
// its guards so for its undo.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "changes/read_error.hpp"
#include "changes/record_shape.hpp"
#include "core/json.hpp"

namespace tavoro::changes {

struct Assertion {
  std::string method;            // an engine read method the assistant may call
  std::vector<core::Json> args;  // value trees, in the call's order
  core::Json expected;           // a value tree, null included
  // Ids of the result's items (by `id` or `reversesId`) that are compared, in
  // their order; empty compares the whole result.
  std::vector<std::string> selection;

  bool operator==(const Assertion&) const = default;
};
const RecordShape& record_shape(RecordTag<Assertion>);

ReadResult<Assertion> read_assertion(const core::Json& value);
ReadResult<std::vector<Assertion>> read_assertions(const core::Json& value);

void write_assertion_json(std::string& out, const Assertion& assertion);
void write_assertions_json(std::string& out, const std::vector<Assertion>& assertions);

}  // namespace tavoro::changes
