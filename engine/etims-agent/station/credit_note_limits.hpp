// A credit note gives back part of a sale, never more: KRA refuses one whose
// items the original did not sell, or whose quantities, prices or amounts are
// above the original's, so the agent refuses it before spending a number on it.
// Items are matched by their KRA code, the same code the original was sent with.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "etims-agent/agent_error.hpp"
#include "etims-agent/records/issue_records.hpp"

namespace tavoro::etims {

inline constexpr std::string_view kCreditAboveOriginal =
    "Line {} takes off more than the original sale.";

// The credit note's lines with their item codes, in order, against the stored
// KRA sale request of the original. Per item, the credited quantity and amount
// stay within what the original sold of it, and each line's unit price within
// the original's highest price of it; the first line that goes beyond is named.
// An original request that does not read is STORAGE_ERROR.
AgentStatus check_credit_within_original(std::span<const Line> lines,
                                         std::span<const std::string> item_codes,
                                         std::string_view original_sale_body);

}  // namespace tavoro::etims
