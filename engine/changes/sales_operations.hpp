// The sales operations the assistant proposes: invoices (create, change a
// draft, issue, record a payment, cancel), quotes (create, convert) and
// contacts (create, change). Their readers check form only; whether the ids
// name records and the dates are valid is settled when the change is planned.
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

// The words below stand in the enumerators' order, Customer first and Both last, so a kind added
// to one needs the same place in the other.
enum class ContactKind : std::uint8_t { Customer, Supplier, Both };
inline constexpr std::array<std::string_view, 3> kContactKindWords{"customer", "supplier", "both"};

struct ChangeOperationInvoiceCreateLinesItem {
  std::optional<AiDocumentDims> dims;
  std::string description;
  // Held as the text that came in, so "007.50" keeps its zeros. The form allows 10 integer digits
  // and 3 decimals here, 13 and 2 for a price.
  QuantityText quantity;
  AmountText unit_price;
  std::optional<std::string> item_id;
  std::optional<std::string> tax_code;  // any text: the planner checks the code

  bool operator==(const ChangeOperationInvoiceCreateLinesItem&) const = default;
};

// The invoice line without a tax code: a quote line that carries `taxCode` is refused for an
// unknown field, not read without it.
struct ChangeOperationQuoteCreateLinesItem {
  std::optional<AiDocumentDims> dims;
  std::string description;
  QuantityText quantity;
  AmountText unit_price;
  std::optional<std::string> item_id;

  bool operator==(const ChangeOperationQuoteCreateLinesItem&) const = default;
};

// Every field none leaves the draft's value as it is.
struct ChangeOperationInvoiceUpdatePatch {
  std::optional<AiDocumentDims> dims;
  std::optional<std::string> contact_id;
  std::optional<std::string> date;
  std::optional<std::string> due_date;
  std::optional<std::string> notes;
  // None and an empty list are different values here: the first means no change to the lines, the
  // second is a list that holds none.
  std::optional<std::vector<ChangeOperationInvoiceCreateLinesItem>> lines;

  bool operator==(const ChangeOperationInvoiceUpdatePatch&) const = default;
};

// A null member reads as none, the same as one left out, so null can't ask for `phone` or
// `kra_pin` to be cleared. An empty patch passes the reader.
struct ChangeOperationContactUpdatePatch {
  std::optional<std::string> name;
  std::optional<std::string> phone;
  std::optional<std::string> kra_pin;

  bool operator==(const ChangeOperationContactUpdatePatch&) const = default;
};

// No defaults: whether an invoice without `issue` stays a draft is the
// planner's to say.
struct InvoiceCreate {
  static constexpr std::string_view kOp = "invoice.create";
  std::optional<AiDocumentDims> dims;
  // Spelled `amount_basis` in the texts too, unlike its camel-case neighbours; `amountBasis` is
  // refused as unknown.
  std::optional<AmountBasis> amount_basis;
  std::string contact_id;
  std::string date;
  std::optional<std::string> due_date;
  std::vector<ChangeOperationInvoiceCreateLinesItem> lines;
  std::optional<std::string> notes;
  // Three states: null in the text reads as none, while false is kept as false and is not the same
  // as none.
  std::optional<bool> issue;

  bool operator==(const InvoiceCreate&) const = default;
};

struct InvoiceUpdateDraft {
  static constexpr std::string_view kOp = "invoice.update_draft";
  std::optional<AmountBasis> amount_basis;
  std::string id;
  // Must be there, and null is refused, but `{}` passes: an update that changes nothing is well
  // formed.
  ChangeOperationInvoiceUpdatePatch patch;

  bool operator==(const InvoiceUpdateDraft&) const = default;
};

struct InvoiceIssue {
  static constexpr std::string_view kOp = "invoice.issue";
  std::string id;

  bool operator==(const InvoiceIssue&) const = default;
};

struct InvoiceRecordPayment {
  static constexpr std::string_view kOp = "invoice.record_payment";
  std::optional<AmountBasis> amount_basis;
  std::string id;
  // A minus sign is good form, so "-3" gets through the reader, which doesn't judge the sign.
  AmountText amount;
  std::string date;
  std::string account_id;
  std::optional<std::string> transaction_id;  // the statement line it is matched to

  bool operator==(const InvoiceRecordPayment&) const = default;
};

struct InvoiceCancel {
  static constexpr std::string_view kOp = "invoice.cancel";
  std::string id;
  std::string reason;

  bool operator==(const InvoiceCancel&) const = default;
};

struct QuoteCreate {
  static constexpr std::string_view kOp = "quote.create";
  std::optional<AiDocumentDims> dims;
  std::optional<AmountBasis> amount_basis;
  std::string contact_id;
  std::string date;
  std::optional<std::string> valid_until;
  std::vector<ChangeOperationQuoteCreateLinesItem> lines;
  std::optional<std::string> notes;

  bool operator==(const QuoteCreate&) const = default;
};

// Turns the quote into a draft invoice.
struct QuoteConvert {
  static constexpr std::string_view kOp = "quote.convert";
  std::string id;

  bool operator==(const QuoteConvert&) const = default;
};

struct ContactCreate {
  static constexpr std::string_view kOp = "contact.create";
  std::string name;
  std::optional<std::string> phone;
  std::optional<std::string> kra_pin;
  // The default serves records built in code. A text without `kind` is refused for the missing
  // field and doesn't become a customer.
  ContactKind kind = ContactKind::Customer;

  bool operator==(const ContactCreate&) const = default;
};

struct ContactUpdate {
  static constexpr std::string_view kOp = "contact.update";
  std::string id;
  ChangeOperationContactUpdatePatch patch;

  bool operator==(const ContactUpdate&) const = default;
};

// The tag argument picks the overload by record type, at compile time, so a new operation, line or
// patch type needs its own overload as well as its table of fields.
const RecordShape& record_shape(RecordTag<ChangeOperationInvoiceCreateLinesItem>);
const RecordShape& record_shape(RecordTag<ChangeOperationQuoteCreateLinesItem>);
const RecordShape& record_shape(RecordTag<ChangeOperationInvoiceUpdatePatch>);
const RecordShape& record_shape(RecordTag<ChangeOperationContactUpdatePatch>);
const RecordShape& record_shape(RecordTag<InvoiceCreate>);
const RecordShape& record_shape(RecordTag<InvoiceUpdateDraft>);
const RecordShape& record_shape(RecordTag<InvoiceIssue>);
const RecordShape& record_shape(RecordTag<InvoiceRecordPayment>);
const RecordShape& record_shape(RecordTag<InvoiceCancel>);
const RecordShape& record_shape(RecordTag<QuoteCreate>);
const RecordShape& record_shape(RecordTag<QuoteConvert>);
const RecordShape& record_shape(RecordTag<ContactCreate>);
const RecordShape& record_shape(RecordTag<ContactUpdate>);

}  // namespace tavoro::changes
