// Gathering the posting lines of several movements into one entry's lines, as
// the cost of sales and the valuation of a stock reversal post them.
#pragma once

#include <span>
#include <vector>

#include "core/error.hpp"
#include "core/journal.hpp"

namespace tavoro::db {

// Lines of one account, memo and dims added together, contacts dropped, those
// that come to nothing left out, in account, memo then dims order.
core::Result<std::vector<core::JournalLine>> gather_cost_lines(
    std::span<const core::JournalLine> lines);

}  // namespace tavoro::db
