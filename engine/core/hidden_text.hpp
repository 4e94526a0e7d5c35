// A free text as the assistant is shown it while names are not shared: phone
// numbers hidden, then the hidden names replaced by their aliases. One rule,
// read by the read projection and by the searches that must match only what
// it shows.
#pragma once

#include <string>
#include <string_view>

#include "core/hidden_names.hpp"

namespace tavoro::core {

inline constexpr std::string_view kHiddenMarker = "[hidden]";

// Every Kenyan, South African or Nigerian phone number of the text, local or
// international, with or without blanks and dashes between its digits, as
// kHiddenMarker.
std::string hide_phone_numbers(std::string_view text);

std::string shown_text(std::string_view text, const HiddenNames& names);

}  // namespace tavoro::core
