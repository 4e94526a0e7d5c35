// The arguments of a workflow's call step against the called op's argument
// list in the catalogue: unknown and missing ones, ones the engine computes,
// the type of every value and where it comes from, and lines given either one
// by one or as the trigger record's own lines field.
#pragma once

#include <span>
#include <string_view>

#include "core/json.hpp"
#include "ext/expr/expr_check.hpp"

namespace tavoro::ext {

struct CallArgsScope {
  ExprContext& expr;  // the trigger record type in scope; its findings are the validation's
  bool approved_trigger = false;
  const Op& op;
};

// `args` is the step's `args` object at `pointer` (or one line of a `lines`
// argument, `inside_line`), checked against `expected`: the op's arguments or
// a lines argument's line arguments.
void check_call_args(CallArgsScope& scope, std::span<const OpArg> expected, const core::Json& args,
                     std::string_view pointer, bool inside_line);

}  // namespace tavoro::ext
