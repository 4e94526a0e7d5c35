// The checks the pipeline makes over the whole block between its stages: what
// the block pins, requires, calls and scopes; its permissions; what its links,
// forms, views, exports, slots and params refer to; its approval templates,
// record types, param values and reports; and its golden tests.
#pragma once

#include <string>
#include <vector>

#include "ext/validate/validation_context.hpp"

namespace tavoro::ext {

// One op a workflow uses, where it is used.
struct OpUse {
  std::string pointer;
  std::string op;  // "name@major"
};
std::vector<OpUse> collect_op_uses(const ValidationContext& context);

// The catalogue pin, required blocks, op uses and scopes, permissions, link
// targets and display.
void check_block_references(ValidationContext& context);
// Forms, views, exports, and the use of slots and params.
void check_block_screens(ValidationContext& context);
// Approval policy templates, record types (with every field's types), param
// values and reports.
void check_block_records(ValidationContext& context);
void check_golden_tests(ValidationContext& context);

}  // namespace tavoro::ext
