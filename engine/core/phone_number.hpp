// The shape a phone number must have to be kept on a record: the rule the
// business profile and the contacts share. It checks shape only; nothing is
// dialled or looked up.
#pragma once

#include <string_view>

namespace tavoro::core {

// Digits, at least 7 and at most 15 (the longest international number), with
// an optional leading plus; spaces, hyphens, full stops and brackets between
// them are how people write numbers and are allowed.
bool is_phone_number(std::string_view text);

}  // namespace tavoro::core
