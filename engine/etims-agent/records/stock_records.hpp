// A stock movement to report to KRA, its lines and the outcome. Written in
// declaration order; an optional member that is none is left out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "etims-agent/records/enums.hpp"
#include "etims-agent/records/issue_records.hpp"
#include "etims-agent/records/records.hpp"

namespace tavoro::etims {

enum class EtimsStockMoveKind : std::uint8_t {
  Import,
  Purchase,
  ReturnIn,
  AdjustIn,
  Sale,
  ReturnOut,
  Discard,
  AdjustOut,
};
std::span<const std::string_view> enum_texts(EtimsStockMoveKind);
// KRA's stock in/out type code: "01" import … "16" adjust_out.
std::string_view stock_move_kra_code(EtimsStockMoveKind kind);

struct EtimsStockLine {
  std::string name;
  std::string item_class_code;
  std::string packaging_unit;
  std::string quantity_unit;
  EtimsTaxType tax_type = EtimsTaxType::B;
  double quantity = 0;
  std::int64_t unit_price = 0;  // cents
  std::optional<std::string> item_code;
  double balance = 0;  // the item's stock after the move
  bool operator==(const EtimsStockLine&) const = default;
};

struct EtimsStockMoveInput {
  std::string ref;
  EtimsStockMoveKind kind = EtimsStockMoveKind::Import;
  std::string date;
  std::vector<EtimsStockLine> lines;
  std::optional<std::string> counterparty_pin;
  std::optional<std::string> counterparty_name;
  bool operator==(const EtimsStockMoveInput&) const = default;
};

struct EtimsStockMoveResult {
  std::string ref;
  std::string status;
  std::string stock_move_number;
  std::vector<std::string> item_codes;
  bool operator==(const EtimsStockMoveResult&) const = default;
};

const RecordShape& record_spec(RecordTag<EtimsStockLine>);
const RecordShape& record_spec(RecordTag<EtimsStockMoveInput>);
const RecordShape& record_spec(RecordTag<EtimsStockMoveResult>);

// One document line per item, in order, each by line_from_item_value; the first
// item that makes no line fails the whole list, and nothing after it is looked at.
RecordRead<std::vector<Line>> lines_from_item_values(std::span<const core::Json> items);

}  // namespace tavoro::etims
