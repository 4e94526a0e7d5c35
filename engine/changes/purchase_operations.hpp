// The purchase operations the assistant proposes: bills (create, change a
// draft, submit, pay, void) and purchase orders (create, submit, send,
// receive, turn into a bill).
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

using AiPurchaseDraft = HeldValue;
using AiReceiveLine = HeldValue;

struct BillCreate {
  static constexpr std::string_view kOp = "bill.create";
  AiPurchaseDraft draft;

  bool operator==(const BillCreate&) const = default;
};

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
  std::optional<HeldValue> reference;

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
