#include "changes/sales_operations.hpp"

#include <nlohmann/json.hpp>

#include "changes/field_kinds.hpp"

namespace tavoro::changes {
namespace sales_fields {

constexpr WhenNone kLeftOut = WhenNone::LeftOut;

using ContactKindKind = WordKind<ContactKind, kContactKindWords>;
using InvoiceLinesKind = ListKind<RecordKind<ChangeOperationInvoiceCreateLinesItem>>;
using QuoteLinesKind = ListKind<RecordKind<ChangeOperationQuoteCreateLinesItem>>;

using InvoiceLine = ChangeOperationInvoiceCreateLinesItem;
constexpr std::array kInvoiceLine{
    field<&InvoiceLine::dims, DimsKind>("dims", kLeftOut),
    field<&InvoiceLine::description, TextKind>("description"),
    field<&InvoiceLine::quantity, QuantityTextKind>("quantity"),
    field<&InvoiceLine::unit_price, AmountTextKind>("unitPrice"),
    field<&InvoiceLine::item_id, TextKind>("itemId", kLeftOut),
    field<&InvoiceLine::tax_code, TextKind>("taxCode", kLeftOut),
};

using QuoteLine = ChangeOperationQuoteCreateLinesItem;
constexpr std::array kQuoteLine{
    field<&QuoteLine::dims, DimsKind>("dims", kLeftOut),
    field<&QuoteLine::description, TextKind>("description"),
    field<&QuoteLine::quantity, QuantityTextKind>("quantity"),
    field<&QuoteLine::unit_price, AmountTextKind>("unitPrice"),
    field<&QuoteLine::item_id, TextKind>("itemId", kLeftOut),
};

using InvoicePatch = ChangeOperationInvoiceUpdatePatch;
constexpr std::array kInvoicePatch{
    field<&InvoicePatch::dims, DimsKind>("dims", kLeftOut),
    field<&InvoicePatch::contact_id, TextKind>("contactId"),
    field<&InvoicePatch::date, TextKind>("date"),
    field<&InvoicePatch::due_date, TextKind>("dueDate"),
    field<&InvoicePatch::notes, TextKind>("notes"),
    field<&InvoicePatch::lines, InvoiceLinesKind>("lines"),
};

using ContactPatch = ChangeOperationContactUpdatePatch;
constexpr std::array kContactPatch{
    field<&ContactPatch::name, TextKind>("name", kLeftOut),
    field<&ContactPatch::phone, TextKind>("phone", kLeftOut),
    field<&ContactPatch::kra_pin, TextKind>("kraPin", kLeftOut),
};

constexpr std::array kInvoiceCreate{
    field<&InvoiceCreate::dims, DimsKind>("dims", kLeftOut),
    field<&InvoiceCreate::amount_basis, AmountBasisKind>("amount_basis"),
    field<&InvoiceCreate::contact_id, TextKind>("contactId"),
    field<&InvoiceCreate::date, TextKind>("date"),
    field<&InvoiceCreate::due_date, TextKind>("dueDate", kLeftOut),
    field<&InvoiceCreate::lines, InvoiceLinesKind>("lines"),
    field<&InvoiceCreate::notes, TextKind>("notes", kLeftOut),
    field<&InvoiceCreate::issue, BoolKind>("issue", kLeftOut),
};

constexpr std::array kInvoiceUpdateDraft{
    field<&InvoiceUpdateDraft::amount_basis, AmountBasisKind>("amount_basis"),
    field<&InvoiceUpdateDraft::id, TextKind>("id"),
    field<&InvoiceUpdateDraft::patch, RecordKind<InvoicePatch>>("patch"),
};

constexpr std::array kInvoiceIssue{
    field<&InvoiceIssue::id, TextKind>("id"),
};

constexpr std::array kInvoiceRecordPayment{
    field<&InvoiceRecordPayment::amount_basis, AmountBasisKind>("amount_basis"),
    field<&InvoiceRecordPayment::id, TextKind>("id"),
    field<&InvoiceRecordPayment::amount, AmountTextKind>("amount"),
    field<&InvoiceRecordPayment::date, TextKind>("date"),
    field<&InvoiceRecordPayment::account_id, TextKind>("accountId"),
    field<&InvoiceRecordPayment::transaction_id, TextKind>("transactionId", kLeftOut),
};

constexpr std::array kInvoiceCancel{
    field<&InvoiceCancel::id, TextKind>("id"),
    field<&InvoiceCancel::reason, TextKind>("reason"),
};

constexpr std::array kQuoteCreate{
    field<&QuoteCreate::dims, DimsKind>("dims", kLeftOut),
    field<&QuoteCreate::amount_basis, AmountBasisKind>("amount_basis"),
    field<&QuoteCreate::contact_id, TextKind>("contactId"),
    field<&QuoteCreate::date, TextKind>("date"),
    field<&QuoteCreate::valid_until, TextKind>("validUntil", kLeftOut),
    field<&QuoteCreate::lines, QuoteLinesKind>("lines"),
    field<&QuoteCreate::notes, TextKind>("notes", kLeftOut),
};

constexpr std::array kQuoteConvert{
    field<&QuoteConvert::id, TextKind>("id"),
};

// The optional phone and tax pin stand before the required kind, so the
// array form needs all four positions.
constexpr std::array kContactCreate{
    field<&ContactCreate::name, TextKind>("name"),
    field<&ContactCreate::phone, TextKind>("phone", kLeftOut),
    field<&ContactCreate::kra_pin, TextKind>("kraPin", kLeftOut),
    field<&ContactCreate::kind, ContactKindKind>("kind"),
};

constexpr std::array kContactUpdate{
    field<&ContactUpdate::id, TextKind>("id"),
    field<&ContactUpdate::patch, RecordKind<ContactPatch>>("patch"),
};

}  // namespace sales_fields

const RecordSpec& record_spec(RecordTag<ChangeOperationInvoiceCreateLinesItem>) {
  static constexpr RecordSpec kSpec{"struct ChangeOperationInvoiceCreateLinesItem",
                                    sales_fields::kInvoiceLine};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<ChangeOperationQuoteCreateLinesItem>) {
  static constexpr RecordSpec kSpec{"struct ChangeOperationQuoteCreateLinesItem",
                                    sales_fields::kQuoteLine};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<ChangeOperationInvoiceUpdatePatch>) {
  static constexpr RecordSpec kSpec{"struct ChangeOperationInvoiceUpdatePatch",
                                    sales_fields::kInvoicePatch};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<ChangeOperationContactUpdatePatch>) {
  static constexpr RecordSpec kSpec{"struct ChangeOperationContactUpdatePatch",
                                    sales_fields::kContactPatch};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<InvoiceCreate>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::InvoiceCreate",
                                    sales_fields::kInvoiceCreate};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<InvoiceUpdateDraft>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::InvoiceUpdateDraft",
                                    sales_fields::kInvoiceUpdateDraft};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<InvoiceIssue>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::InvoiceIssue",
                                    sales_fields::kInvoiceIssue};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<InvoiceRecordPayment>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::InvoiceRecordPayment",
                                    sales_fields::kInvoiceRecordPayment};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<InvoiceCancel>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::InvoiceCancel",
                                    sales_fields::kInvoiceCancel};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<QuoteCreate>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::QuoteCreate",
                                    sales_fields::kQuoteCreate};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<QuoteConvert>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::QuoteConvert",
                                    sales_fields::kQuoteConvert};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<ContactCreate>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::ContactCreate",
                                    sales_fields::kContactCreate};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<ContactUpdate>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::ContactUpdate",
                                    sales_fields::kContactUpdate};
  return kSpec;
}

}  // namespace tavoro::changes
