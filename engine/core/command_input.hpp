// The command input check: every member named like a date must hold a calendar
// date and every member named like an amount a safe whole number of minor units,
// wherever it sits in the argument, before a command body reads it.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::core {

inline constexpr std::string_view kInvalidDateMessage = "Enter a valid date in YYYY-MM-DD format";
inline constexpr std::string_view kInvalidAmountMessage =
    "Enter an amount in whole minor units, greater than zero where required";

// Walks objects (their members in key order, as the size guard does) and
// arrays. Members named payload, raw or signed are skipped with all they hold,
// and so is a batch step reference (an object holding $result or $json); null
// passes. A date member must be YYYY-MM-DD text of a real day (INVALID_DATE);
// an amount member a JSON whole number within +/-(2^53 - 1) (INVALID_AMOUNT;
// 10.0 is a fraction here, as is any number written with a point or an
// exponent). Zero and negative amounts pass. Expects a value that passed the
// size guard, which bounds the depth it recurses to.
core::Status check_command_input(const core::Json& value);

}  // namespace tavoro::core
