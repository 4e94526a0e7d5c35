// The purchase operations the assistant proposes: bills (create, change a
// draft, submit, pay, void) and purchase orders (create, submit, send,
// receive, turn into a bill). Their readers check form only; whether the ids
// name records and the dates are valid is settled when the change is planned.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "changes/payload_pieces.hpp"
#include "changes/record_shape.hpp"

namespace tavoro::changes {

struct AiPurchaseLine {
  std::string description;
  QuantityText quantity;
  AmountText unit_price;
  std::optional<std::string> account_id;
  std::optional<std::string> item_id;
  std::optional<std::string> tax_class;  // any text: the planner checks the class
  std::optional<AiDocumentDims> dims;

  bool operator==(const AiPurchaseLine&) const = default;
};

// A whole bill or purchase order. The bill capture reads the same record from
// its own command's argument, so the names match there too. The amount basis
// is required here, unlike the operations' optional `amount_basis`; its
// default only fills a record not yet read.
struct AiPurchaseDraft {
  std::string contact_id;
  std::string date;
  std::optional<std::string> due_date;
  std::optional<std::string> supplier_number;  // the supplier's own number
  AmountBasis amount_basis = AmountBasis::Inclusive;
  std::vector<AiPurchaseLine> lines;
  std::optional<std::string> notes;
  std::optional<AiDocumentDims> dims;

  bool operator==(const AiPurchaseDraft&) const = default;
};

struct AiReceiveLine {
  std::string po_line_id;
  QuantityText quantity;

  bool operator==(const AiReceiveLine&) const = default;
};

struct BillCreate {
  static constexpr std::string_view kOp = "bill.create";
  AiPurchaseDraft draft;

  bool operator==(const BillCreate&) const = default;
};

// Not a patch: the whole new content of the draft bill.
struct BillUpdateDraft {
  static constexpr std::string_view kOp = "bill.update_draft";
  std::string id;
  AiPurchaseDraft draft;

  bool operator==(const BillUpdateDraft&) const = default;
};

struct BillSubmit {
  static constexpr std::string_view kOp = "bill.submit";
  std::string id;
  std::optional<std::string> note;

  bool operator==(const BillSubmit&) const = default;
};

struct BillPay {
  static constexpr std::string_view kOp = "bill.pay";
  std::string id;
  AmountText amount;
  std::string date;
  std::string account_id;
  std::optional<std::string> reference;

  bool operator==(const BillPay&) const = default;
};

struct BillVoid {
  static constexpr std::string_view kOp = "bill.void";
  std::string id;
  std::string date;
  std::string reason;

  bool operator==(const BillVoid&) const = default;
};

struct PoCreate {
  static constexpr std::string_view kOp = "po.create";
  AiPurchaseDraft draft;

  bool operator==(const PoCreate&) const = default;
};

struct PoSubmit {
  static constexpr std::string_view kOp = "po.submit";
  std::string id;

  bool operator==(const PoSubmit&) const = default;
};

struct PoSend {
  static constexpr std::string_view kOp = "po.send";
  std::string id;

  bool operator==(const PoSend&) const = default;
};

struct PoReceive {
  static constexpr std::string_view kOp = "po.receive";
  std::string id;
  std::string date;
  std::vector<AiReceiveLine> lines;
  std::optional<std::string> note;

  bool operator==(const PoReceive&) const = default;
};

struct PoToBill {
  static constexpr std::string_view kOp = "po.to_bill";
  std::string id;
  std::string date;
  std::optional<std::string> supplier_number;

  bool operator==(const PoToBill&) const = default;
};

const RecordShape& record_shape(RecordTag<AiPurchaseLine>);
const RecordShape& record_shape(RecordTag<AiPurchaseDraft>);
const RecordShape& record_shape(RecordTag<AiReceiveLine>);
const RecordShape& record_shape(RecordTag<BillCreate>);
const RecordShape& record_shape(RecordTag<BillUpdateDraft>);
const RecordShape& record_shape(RecordTag<BillSubmit>);
const RecordShape& record_shape(RecordTag<BillPay>);
const RecordShape& record_shape(RecordTag<BillVoid>);
const RecordShape& record_shape(RecordTag<PoCreate>);
const RecordShape& record_shape(RecordTag<PoSubmit>);
const RecordShape& record_shape(RecordTag<PoSend>);
const RecordShape& record_shape(RecordTag<PoReceive>);
const RecordShape& record_shape(RecordTag<PoToBill>);

}  // namespace tavoro::changes
