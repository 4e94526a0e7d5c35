// The HR grant check: HR records answer a refusal of their own, so the
// interface can tell an HR gap from any other permission gap.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::string_view kHrForbiddenMessage =
    "You don't have access to this. Ask the owner for the right role.";

// True for the device owner (no actor); otherwise exactly when one entry of the
// actor's list equals the grant byte for byte: no case folding, no prefixes,
// and the role is not consulted.
bool hr_permission_held(const BooksContext& books, std::string_view grant);

// Passes for the device owner (no actor) and for an actor holding the grant;
// otherwise HR_FORBIDDEN.
core::Status require_hr_permission(const BooksContext& books, std::string_view grant);

}  // namespace tavoro::db
