// A free text as the assistant is shown it while names are not shared: phone
// numbers, KRA PINs, ID numbers and e-mail addresses hidden, then the hidden
// names replaced by their aliases. One rule,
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

// The text with every e-mail address, KRA PIN, phone number and ID number (a
// number of seven or eight digits of its own) as kHiddenMarker: whoever they
// belong to, none is the assistant's to read.
std::string hide_identifiers(std::string_view text);

std::string shown_text(std::string_view text, const HiddenNames& names);

// Whether a search text (a LIKE's literal, letter case aside in ASCII) might
// be found in a shown text where it is not in the text as written: within an
// alias or the marker, or across where one begins or ends. Each of those stands
// between characters that are no letters or digits, so a search crossing into
// one holds such a character beside the alias's first or last character. When
// this is false, a shown text holds the search only where the written text
// does too, and a search may test the written text first.
bool search_may_reach_replacements(std::string_view search, const HiddenNames& names);

}  // namespace tavoro::core
