// Stock movements reported to KRA: one insertStockIO per movement under a
// movement number taken once from the cloud ledger's "sar" series, then one
// saveStockMaster per item with what is left of it. A reference is one
// movement for good: its first checked input, its number and its final result
// are kept, so repeating a call continues where the last one stopped and
// never reports a movement twice. Also the KRA item list that stock and
// purchase requests carry.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "etims-agent/agent_error.hpp"
#include "etims-agent/masterdata/items.hpp"
#include "etims-agent/records/issue_records.hpp"
#include "etims-agent/records/stock_records.hpp"

namespace tavoro::etims {

class JsonWriter;

inline constexpr std::string_view kStockSeries = "sar";
inline constexpr std::string_view kStockRecordKind = "stock";

// Whom the item list is for: a stock movement carries the discount as an
// amount, a purchase as a rate and an amount with the supplier's item fields.
enum class ItemListFor : bool { StockMove, Purchase };

// The value of KRA's `itemList`, one object per line with its priced amounts;
// `itemCd` null where there are fewer codes than lines. A line that does not
// price fails the list.
AgentStatus write_kra_item_list(JsonWriter& out, std::span<const Line> lines,
                                std::span<const std::string> item_codes, ItemListFor list_for);

// The body of `etims_stock_move`.
AgentResult<EtimsStockMoveResult> report_stock_move(MasterDataContext& context,
                                                    const EtimsStockMoveInput& input);

}  // namespace tavoro::etims
