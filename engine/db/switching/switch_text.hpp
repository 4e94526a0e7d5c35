// The small text rules the switch files share: trimming, the name key that
// contacts and document numbers are compared by, and the plain amount text.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "core/money.hpp"

namespace tavoro::db {

// The text without white space at either end.
std::string_view trim_white(std::string_view text);

// The words split at white space, joined by single blanks, in lower case.
std::string switch_name_key(std::string_view text);

// "{}" in the template replaced by each value in turn.
std::string fill_template(std::string_view templ, std::initializer_list<std::string_view> values);

}  // namespace tavoro::db
