/*
 * Ties each purchase record's members to their JSON names and value kinds in constant tables, and
 * hands each table out as a `RecordShape` together with the name that error messages use. The tag
 * argument of `record_shape` picks the overload, so a table can be found from the record type
 * alone. Row order carries meaning: it is the order of the array form, of the compact text and of
 * the names listed in an unknown-field error. Draft and line tables are nested into the operations
 * through their kinds.
 */
#include "changes/purchase_operations.hpp"

#include <array>
#include <nlohmann/json.hpp>

#include "changes/field_kinds.hpp"

namespace tavoro::changes {
namespace purchase_fields {

using DraftKind = RecordKind<AiPurchaseDraft>;

// `std::array` deduces one element type, so each `field` call must return the same type whatever
// its member and kind. Whether a row may be absent follows from the member's type: `description`
// and `accountId` share `TextKind`, yet of the two only the optional `accountId` can be left out.
constexpr std::array kPurchaseLine{
    field<&AiPurchaseLine::description, TextKind>("description"),
    field<&AiPurchaseLine::quantity, QuantityTextKind>("quantity"),
    field<&AiPurchaseLine::unit_price, AmountTextKind>("unitPrice"),
    field<&AiPurchaseLine::account_id, TextKind>("accountId"),
    field<&AiPurchaseLine::item_id, TextKind>("itemId"),
    field<&AiPurchaseLine::tax_class, TextKind>("taxClass"),
    field<&AiPurchaseLine::dims, DimsKind>("dims"),
};

// Shared by `bill.create`, `bill.update_draft` and `po.create`, so a row added here changes all
// three. In the array form all eight places must be filled, with null for none.
constexpr std::array kPurchaseDraft{
    field<&AiPurchaseDraft::contact_id, TextKind>("contactId"),
    field<&AiPurchaseDraft::date, TextKind>("date"),
    field<&AiPurchaseDraft::due_date, TextKind>("dueDate"),
    field<&AiPurchaseDraft::supplier_number, TextKind>("supplierNumber"),
    field<&AiPurchaseDraft::amount_basis, AmountBasisKind>("amountBasis"),
    field<&AiPurchaseDraft::lines, ListKind<RecordKind<AiPurchaseLine>>>("lines"),
    field<&AiPurchaseDraft::notes, TextKind>("notes"),
    field<&AiPurchaseDraft::dims, DimsKind>("dims"),
};

constexpr std::array kReceiveLine{
    field<&AiReceiveLine::po_line_id, TextKind>("poLineId"),
    field<&AiReceiveLine::quantity, QuantityTextKind>("quantity"),
};

// The operation word has no row, here or in the tables below; `kOp` in each struct holds it.
constexpr std::array kBillCreate{
    field<&BillCreate::draft, DraftKind>("draft"),
};

constexpr std::array kBillUpdateDraft{
    field<&BillUpdateDraft::id, TextKind>("id"),
    field<&BillUpdateDraft::draft, DraftKind>("draft"),
};

constexpr std::array kBillSubmit{
    field<&BillSubmit::id, TextKind>("id"),
    field<&BillSubmit::note, TextKind>("note"),
};

// `amount` is read as decimal text, so `1234567890123.45` passes through with its digits intact.
constexpr std::array kBillPay{
    field<&BillPay::id, TextKind>("id"),
    field<&BillPay::amount, AmountTextKind>("amount"),
    field<&BillPay::date, TextKind>("date"),
    field<&BillPay::account_id, TextKind>("accountId"),
    field<&BillPay::reference, TextKind>("reference"),
};

constexpr std::array kBillVoid{
    field<&BillVoid::id, TextKind>("id"),
    field<&BillVoid::date, TextKind>("date"),
    field<&BillVoid::reason, TextKind>("reason"),
};

constexpr std::array kPoCreate{
    field<&PoCreate::draft, DraftKind>("draft"),
};

constexpr std::array kPoSubmit{
    field<&PoSubmit::id, TextKind>("id"),
};

constexpr std::array kPoSend{
    field<&PoSend::id, TextKind>("id"),
};

// `lines` may be empty, for a delivery in which nothing came, but it may not be absent.
constexpr std::array kPoReceive{
    field<&PoReceive::id, TextKind>("id"),
    field<&PoReceive::date, TextKind>("date"),
    field<&PoReceive::lines, ListKind<RecordKind<AiReceiveLine>>>("lines"),
    field<&PoReceive::note, TextKind>("note"),
};

constexpr std::array kPoToBill{
    field<&PoToBill::id, TextKind>("id"),
    field<&PoToBill::date, TextKind>("date"),
    field<&PoToBill::supplier_number, TextKind>("supplierNumber"),
};

}  // namespace purchase_fields

// The shape is a static constant, so the returned reference stays valid after the call; the same
// holds for the overloads below.
const RecordShape& record_shape(RecordTag<AiPurchaseLine>) {
  static constexpr RecordShape kShape{"struct AiPurchaseLine", purchase_fields::kPurchaseLine};
  return kShape;
}

const RecordShape& record_shape(RecordTag<AiPurchaseDraft>) {
  static constexpr RecordShape kShape{"struct AiPurchaseDraft", purchase_fields::kPurchaseDraft};
  return kShape;
}

const RecordShape& record_shape(RecordTag<AiReceiveLine>) {
  static constexpr RecordShape kShape{"struct AiReceiveLine", purchase_fields::kReceiveLine};
  return kShape;
}

// The longer name shows up in refusals of the array form, whose count leaves out the operation
// word: `["po.send","p","n"]` is reported as length 2 where 1 element is expected.
const RecordShape& record_shape(RecordTag<BillCreate>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::BillCreate",
                                      purchase_fields::kBillCreate};
  return kShape;
}

const RecordShape& record_shape(RecordTag<BillUpdateDraft>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::BillUpdateDraft",
                                      purchase_fields::kBillUpdateDraft};
  return kShape;
}

const RecordShape& record_shape(RecordTag<BillSubmit>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::BillSubmit",
                                      purchase_fields::kBillSubmit};
  return kShape;
}

const RecordShape& record_shape(RecordTag<BillPay>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::BillPay",
                                      purchase_fields::kBillPay};
  return kShape;
}

const RecordShape& record_shape(RecordTag<BillVoid>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::BillVoid",
                                      purchase_fields::kBillVoid};
  return kShape;
}

const RecordShape& record_shape(RecordTag<PoCreate>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::PoCreate",
                                      purchase_fields::kPoCreate};
  return kShape;
}

const RecordShape& record_shape(RecordTag<PoSubmit>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::PoSubmit",
                                      purchase_fields::kPoSubmit};
  return kShape;
}

const RecordShape& record_shape(RecordTag<PoSend>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::PoSend",
                                      purchase_fields::kPoSend};
  return kShape;
}

const RecordShape& record_shape(RecordTag<PoReceive>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::PoReceive",
                                      purchase_fields::kPoReceive};
  return kShape;
}

const RecordShape& record_shape(RecordTag<PoToBill>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::PoToBill",
                                      purchase_fields::kPoToBill};
  return kShape;
}

}  // namespace tavoro::changes
