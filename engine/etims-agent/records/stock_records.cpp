/*
 * Gives stock movements their written forms: the text and KRA code of each kind, and the JSON
 * names of the line, input and result records. Both kind tables are laid out by the enumerators'
 * order, so a new kind must enter the enum and both tables at the same position. The last function
 * stands apart from these and builds document lines out of plain item values.
 */
#include "etims-agent/records/stock_records.hpp"

#include <array>
#include <nlohmann/json.hpp>

#include "etims-agent/records/record_codec.hpp"

namespace tavoro::etims {
namespace {
constexpr std::array<std::string_view, 8> kStockMoveKinds{
    "import", "purchase", "return_in", "adjust_in", "sale", "return_out", "discard", "adjust_out"};
// The codes have gaps, so they are looked up and not computed: Sale has the value 4 and takes the
// fifth entry, "11".
constexpr std::array<std::string_view, 8> kStockMoveKraCodes{"01", "02", "03", "06",
                                                             "11", "12", "15", "16"};
}  // namespace

// The unnamed argument only selects the overload; the span points into a constant table that lives
// as long as the program.
std::span<const std::string_view> enum_texts(EtimsStockMoveKind) {
  return kStockMoveKinds;
}
std::string_view stock_move_kra_code(EtimsStockMoveKind kind) {
  return kStockMoveKraCodes[static_cast<std::size_t>(kind)];
}

// itemCode is the one optional member here, so a line without a code has no such key.
TAVORO_ETIMS_SPEC(EtimsStockLine, kNoneLeftOut, kUnknownSkipped,
                  field<&EtimsStockLine::name>("name"),
                  field<&EtimsStockLine::item_class_code>("itemClassCode"),
                  field<&EtimsStockLine::packaging_unit>("packagingUnit"),
                  field<&EtimsStockLine::quantity_unit>("quantityUnit"),
                  field<&EtimsStockLine::tax_type>("taxType"),
                  field<&EtimsStockLine::quantity>("quantity"),
                  field<&EtimsStockLine::unit_price>("unitPrice"),
                  field<&EtimsStockLine::item_code>("itemCode"),
                  field<&EtimsStockLine::balance>("balance"));
TAVORO_ETIMS_SPEC(EtimsStockMoveInput, kNoneLeftOut, kUnknownSkipped,
                  field<&EtimsStockMoveInput::ref>("ref"),
                  field<&EtimsStockMoveInput::kind>("kind"),
                  field<&EtimsStockMoveInput::date>("date"),
                  field<&EtimsStockMoveInput::lines>("lines"),
                  field<&EtimsStockMoveInput::counterparty_pin>("counterpartyPin"),
                  field<&EtimsStockMoveInput::counterparty_name>("counterpartyName"));
TAVORO_ETIMS_SPEC(EtimsStockMoveResult, kNoneLeftOut, kUnknownSkipped,
                  field<&EtimsStockMoveResult::ref>("ref"),
                  field<&EtimsStockMoveResult::status>("status"),
                  field<&EtimsStockMoveResult::stock_move_number>("stockMoveNumber"),
                  field<&EtimsStockMoveResult::item_codes>("itemCodes"));

// An empty list gives an empty vector, not an error.
RecordRead<std::vector<Line>> lines_from_item_values(std::span<const core::Json> items) {
  std::vector<Line> lines;
  lines.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto line = line_from_item_value(items[i]);
    if (!line) {
      // Positions count from zero, so a bad third item is reported as "item 2: " and the reason.
      return std::unexpected(RecordError{"item " + std::to_string(i) + ": " + line.error().what});
    }
    lines.push_back(std::move(*line));
  }
  return lines;
}

}  // namespace tavoro::etims
