// Working-day leave brought to the holiday calendar after another device's
// changes arrive. Each device recounts leave over a holiday when it saves or
// archives the holiday, but only the leave it holds then: a holiday saved on
// one device and leave recorded over its date on another, apart, would keep
// the day as leave taken on both once they met. So, after a peer's holidays,
// leave requests or leave rows are applied, every booked working-day request
// they touch is brought to its recount against the calendar as it now stands,
// by rows that two devices holding the same rows write alike: both orders of
// arrival end on the same ledger, with no conflict.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// Inside an open write: the requests named whose days hold a date of the
// calendar's own rows, and the working-day requests (approved or cancelled)
// covering any of the dates. Gives the rows written.
core::Result<std::uint32_t> recount_leave_after_peer_changes(
    BooksContext& books, const std::set<std::string>& request_ids,
    const std::set<std::string>& holiday_dates);

}  // namespace tavoro::db
