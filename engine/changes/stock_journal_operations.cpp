/*
 * Holds the tables that tie the JSON names of stock transfers, journal entries and stock
 * adjustments to the members of their records. Generic code gets a record's table through
 * `record_shape`, so there is no reading or writing code here. The line records are reached from
 * the `lines` entries of the transfer and journal tables. The order of a table matters, as it
 * gives the order of the written members and the positions in the array form.
 */
#include "changes/stock_journal_operations.hpp"

#include <array>
#include <nlohmann/json.hpp>

#include "changes/field_kinds.hpp"

namespace tavoro::changes {
namespace stock_journal_fields {

// For a member that is to be absent when none; without this the member is written as null.
constexpr WhenNone kLeftOut = WhenNone::LeftOut;

using ReasonKind = WordKind<StockAdjustReason, kStockAdjustReasonWords>;

constexpr std::array kTransferLine{
    field<&AiTransferLine::item_id, TextKind>("itemId"),
    field<&AiTransferLine::quantity, QuantityTextKind>("quantity"),
};

constexpr std::array kJournalLine{
    field<&AiJournalLine::account_id, TextKind>("accountId"),
    field<&AiJournalLine::amount, AmountTextKind>("amount"),
    field<&AiJournalLine::contact_id, TextKind>("contactId"),
    field<&AiJournalLine::memo, TextKind>("memo"),
    field<&AiJournalLine::dims, DimsKind>("dims"),
};

constexpr std::array kStockTransfer{
    field<&StockTransfer::from_location_id, TextKind>("fromLocationId"),
    field<&StockTransfer::to_location_id, TextKind>("toLocationId"),
    field<&StockTransfer::date, TextKind>("date"),
    field<&StockTransfer::lines, ListKind<RecordKind<AiTransferLine>>>("lines"),
    field<&StockTransfer::note, TextKind>("note"),
};

// Unlike the movement's, the entry's dimensions are written as null when none.
constexpr std::array kJournalCreate{
    field<&JournalCreate::date, TextKind>("date"),
    field<&JournalCreate::memo, TextKind>("memo"),
    field<&JournalCreate::lines, ListKind<RecordKind<AiJournalLine>>>("lines"),
    field<&JournalCreate::dims, DimsKind>("dims"),
};

// With neither dimensions nor basis, `dims` is absent from the text while `amount_basis` is there
// as null.
constexpr std::array kStockAdjust{
    field<&StockAdjust::dims, DimsKind>("dims", kLeftOut),
    field<&StockAdjust::amount_basis, AmountBasisKind>("amount_basis"),
    field<&StockAdjust::item_id, TextKind>("itemId"),
    field<&StockAdjust::quantity, QuantityTextKind>("quantity"),
    field<&StockAdjust::reason, ReasonKind>("reason"),
    field<&StockAdjust::paid_from_account_id, TextKind>("paidFromAccountId"),
    field<&StockAdjust::unit_cost, AmountTextKind>("unitCost"),
};

}  // namespace stock_journal_fields

const RecordShape& record_shape(RecordTag<AiTransferLine>) {
  // The name is what errors print, as in "struct AiTransferLine with 2 elements".
  static constexpr RecordShape kShape{"struct AiTransferLine", stock_journal_fields::kTransferLine};
  return kShape;
}

const RecordShape& record_shape(RecordTag<AiJournalLine>) {
  static constexpr RecordShape kShape{"struct AiJournalLine", stock_journal_fields::kJournalLine};
  return kShape;
}

const RecordShape& record_shape(RecordTag<StockTransfer>) {
  // The table has no entry for `op`, which is the tag that selects this record and not one of its
  // fields.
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
  // Static, so the returned reference stays good for the life of the program.
  static constexpr RecordShape kShape{"struct variant ChangeOperation::StockAdjust",
                                      stock_journal_fields::kStockAdjust};
  return kShape;
}

}  // namespace tavoro::changes
