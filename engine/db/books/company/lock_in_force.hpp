// The lock date in force. It is never stored: every lock or reopen is a sync
// claim of action "lock", and the lock is folded from the claims still standing
// each time it is read, so devices that changed it offline agree once their
// claims are ruled.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::string_view kPeriodLockedPrefix = "Books are locked up to ";

// Folds the effects of the lock claims not ruled lost, in the order this book
// recorded them: a reopen sets the lock (none unlocks), a lock only moves it
// later. An effect whose date is not a valid date counts as no date.
core::Result<std::optional<std::string>> lock_in_force(BooksContext& books);

// PERIOD_LOCKED "Books are locked up to {}; this transaction cannot be changed"
// when a lock is in force and the date is on or before it.
core::Status check_lock_date(BooksContext& books, std::string_view date);

// The same refusal against a lock the caller has already folded.
core::Status check_date_against_lock(const std::optional<std::string>& lock, std::string_view date);

}  // namespace tavoro::db
