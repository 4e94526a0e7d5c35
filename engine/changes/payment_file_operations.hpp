// The payment run, payroll file and withholding file operations the
// assistant proposes.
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

using AiPaymentRunDraft = HeldValue;
using AiPaymentFailure = HeldValue;

struct PaymentRunCreate {
  static constexpr std::string_view kOp = "payment_run.create";
  AiPaymentRunDraft draft;

  bool operator==(const PaymentRunCreate&) const = default;
};

struct PaymentRunSubmit {
  static constexpr std::string_view kOp = "payment_run.submit";
  std::string id;

  bool operator==(const PaymentRunSubmit&) const = default;
};

struct PaymentRunFile {
  static constexpr std::string_view kOp = "payment_run.file";
  std::string id;
  std::optional<HeldValue> layout;

  bool operator==(const PaymentRunFile&) const = default;
};

struct PaymentRunMarkPaid {
  static constexpr std::string_view kOp = "payment_run.mark_paid";
  std::string id;
  std::optional<HeldValue> confirmation_reference;
  std::vector<AiPaymentFailure> failed;

  bool operator==(const PaymentRunMarkPaid&) const = default;
};

struct PayrollFile {
  static constexpr std::string_view kOp = "payroll.file";
  std::string run_id;
  std::optional<HeldValue> file;
  std::optional<HeldValue> bank;

  bool operator==(const PayrollFile&) const = default;
};

struct WhtItaxCsv {
  static constexpr std::string_view kOp = "wht.itax_csv";
  std::string from;
  std::string to;
  std::string kind;

  bool operator==(const WhtItaxCsv&) const = default;
};

const RecordShape& record_shape(RecordTag<PaymentRunCreate>);
const RecordShape& record_shape(RecordTag<PaymentRunSubmit>);
const RecordShape& record_shape(RecordTag<PaymentRunFile>);
const RecordShape& record_shape(RecordTag<PaymentRunMarkPaid>);
const RecordShape& record_shape(RecordTag<PayrollFile>);
const RecordShape& record_shape(RecordTag<WhtItaxCsv>);

}  // namespace tavoro::changes
