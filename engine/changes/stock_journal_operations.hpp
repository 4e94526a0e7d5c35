// The stock and journal operations the assistant proposes: move stock between
// two locations, count or move one item's stock with its reason, and post a
// manual journal entry. Their readers check form only: whether the locations
// differ, the lines balance or a reason allows a cost is settled when the
// change is planned.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "changes/payload_pieces.hpp"
#include "changes/record_shape.hpp"

namespace tavoro::changes {

enum class StockAdjustReason : std::uint8_t { Count, Damaged, Bought, Returned };
inline constexpr std::array<std::string_view, 4> kStockAdjustReasonWords{"count", "damaged",
                                                                         "bought", "returned"};

struct AiTransferLine {
  std::string item_id;
  QuantityText quantity;

  bool operator==(const AiTransferLine&) const = default;
};

// One signed amount per line, no separate debit and credit.
struct AiJournalLine {
  std::string account_id;
  AmountText amount;
  std::optional<std::string> contact_id;
  std::optional<std::string> memo;
  std::optional<AiDocumentDims> dims;

  bool operator==(const AiJournalLine&) const = default;
};

// The same members, in the same order, as the stock domain's transfer input.
struct StockTransfer {
  static constexpr std::string_view kOp = "stock.transfer";
  std::string from_location_id;
  std::string to_location_id;
  std::string date;
  std::vector<AiTransferLine> lines;
  std::string note;  // a transfer without one is refused

  bool operator==(const StockTransfer&) const = default;
};

struct JournalCreate {
  static constexpr std::string_view kOp = "journal.create";
  std::string date;
  std::string memo;
  std::vector<AiJournalLine> lines;
  std::optional<AiDocumentDims> dims;  // of the whole entry

  bool operator==(const JournalCreate&) const = default;
};

struct StockAdjust {
  static constexpr std::string_view kOp = "stock.adjust";
  std::optional<AiDocumentDims> dims;
  std::optional<AmountBasis> amount_basis;  // of the unit cost
  std::string item_id;
  QuantityText quantity;
  StockAdjustReason reason = StockAdjustReason::Count;
  std::optional<std::string> paid_from_account_id;  // for stock bought
  std::optional<AmountText> unit_cost;

  bool operator==(const StockAdjust&) const = default;
};

const RecordShape& record_shape(RecordTag<AiTransferLine>);
const RecordShape& record_shape(RecordTag<AiJournalLine>);
const RecordShape& record_shape(RecordTag<StockTransfer>);
const RecordShape& record_shape(RecordTag<JournalCreate>);
const RecordShape& record_shape(RecordTag<StockAdjust>);

}  // namespace tavoro::changes
