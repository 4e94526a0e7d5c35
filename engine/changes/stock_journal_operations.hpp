// The stock and journal operations the assistant proposes: move stock
// between locations, adjust it, and post a journal.
// Each record's own fields, and the kinds of the fields held as HeldValue,
// come with the group's records; until then they are kept as given.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "changes/field_kinds.hpp"
#include "changes/payload_pieces.hpp"
#include "changes/record_shape.hpp"

namespace tavoro::changes {

using AiTransferLine = HeldValue;
using AiJournalLine = HeldValue;

struct StockTransfer {
  static constexpr std::string_view kOp = "stock.transfer";
  std::string from_location_id;
  std::string to_location_id;
  std::string date;
  std::vector<AiTransferLine> lines;
  std::optional<std::string> note;

  bool operator==(const StockTransfer&) const = default;
};

struct JournalCreate {
  static constexpr std::string_view kOp = "journal.create";
  std::string date;
  std::optional<HeldValue> memo;
  std::vector<AiJournalLine> lines;
  std::optional<AiDocumentDims> dims;

  bool operator==(const JournalCreate&) const = default;
};

struct StockAdjust {
  static constexpr std::string_view kOp = "stock.adjust";
  std::optional<AiDocumentDims> dims;
  std::optional<AmountBasis> amount_basis;
  std::string item_id;
  QuantityText quantity;
  std::optional<HeldValue> reason;
  std::optional<std::string> paid_from_account_id;
  std::optional<AmountText> unit_cost;

  bool operator==(const StockAdjust&) const = default;
};

const RecordShape& record_shape(RecordTag<StockTransfer>);
const RecordShape& record_shape(RecordTag<JournalCreate>);
const RecordShape& record_shape(RecordTag<StockAdjust>);

}  // namespace tavoro::changes
