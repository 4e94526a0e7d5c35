// Where the values a workflow passes to an op may come from: money and
// parties never from captured or inbound data, the trigger record's fields
// that feed an op always material (so an approval's fingerprint covers them),
// and money or parties a member typed only after a person's approval.
#pragma once

#include <optional>
#include <string_view>

#include "ext/expr/expr_check.hpp"

namespace tavoro::ext {

struct ValueDestination {
  std::string_view pointer;
  std::string_view name;        // the argument's, or the subfield's standing in for it
  bool money = false;           // the argument wants money
  std::optional<ArgRole> role;  // a party or a recipient of the op's effect
};

// Findings go to the expression context's list.
void check_value_policy(ExprContext& context, bool approved_trigger, const TypedExpr& value,
                        const ValueDestination& destination);

}  // namespace tavoro::ext
