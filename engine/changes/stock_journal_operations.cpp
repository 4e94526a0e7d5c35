#include "changes/stock_journal_operations.hpp"

#include <array>
#include <nlohmann/json.hpp>

namespace tavoro::changes {
namespace stock_journal_fields {

constexpr WhenNone kLeftOut = WhenNone::LeftOut;

constexpr std::array kStockTransfer{
    field<&StockTransfer::from_location_id, TextKind>("fromLocationId"),
    field<&StockTransfer::to_location_id, TextKind>("toLocationId"),
    field<&StockTransfer::date, TextKind>("date"),
    field<&StockTransfer::lines, ListKind<HeldKind>>("lines"),
    field<&StockTransfer::note, TextKind>("note"),
};

constexpr std::array kJournalCreate{
    field<&JournalCreate::date, TextKind>("date"),
    field<&JournalCreate::memo, HeldKind>("memo"),
    field<&JournalCreate::lines, ListKind<HeldKind>>("lines"),
    field<&JournalCreate::dims, DimsKind>("dims"),
};

constexpr std::array kStockAdjust{
    field<&StockAdjust::dims, DimsKind>("dims", kLeftOut),
    field<&StockAdjust::amount_basis, AmountBasisKind>("amount_basis"),
    field<&StockAdjust::item_id, TextKind>("itemId"),
    field<&StockAdjust::quantity, QuantityTextKind>("quantity"),
    field<&StockAdjust::reason, HeldKind>("reason"),
    field<&StockAdjust::paid_from_account_id, TextKind>("paidFromAccountId"),
    field<&StockAdjust::unit_cost, AmountTextKind>("unitCost"),
};

}  // namespace stock_journal_fields

const RecordShape& record_shape(RecordTag<StockTransfer>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::StockTransfer",
                                      stock_journal_fields::kStockTransfer};
  return kShape;
}

const RecordShape& record_shape(RecordTag<JournalCreate>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::JournalCreate",
                                      stock_journal_fields::kJournalCreate};
  return kShape;
}

const RecordShape& record_shape(RecordTag<StockAdjust>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::StockAdjust",
                                      stock_journal_fields::kStockAdjust};
  return kShape;
}

}  // namespace tavoro::changes
