// The shape an email address must have to be kept on a record: the one rule the
// business profile and the contacts share. It checks shape only; nothing is
// looked up.
#pragma once

#include <string_view>

namespace tavoro::core {

// Exactly one at sign with something before it; after it a domain that holds a
// full stop and neither begins nor ends with one; no Unicode white space
// anywhere.
bool is_valid_email(std::string_view text);

}  // namespace tavoro::core
