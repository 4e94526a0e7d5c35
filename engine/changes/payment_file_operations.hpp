// The payment run, payroll file and withholding file operations the assistant
// proposes: draft a payment run of bills, send it for approval, produce its
// bank file (no money moves), record its confirmed outcome, and prepare a
// payroll or withholding return file for review. Their readers check form
// only: the file layouts and kinds are any text, kept as received, and the
// operations that use them decide what they accept.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "changes/payload_pieces.hpp"
#include "changes/record_shape.hpp"

namespace tavoro::changes {

struct AiBillAllocation {
  std::string bill_id;
  AmountText amount;  // to pay on that bill

  bool operator==(const AiBillAllocation&) const = default;
};

struct AiPaymentFailure {
  std::string bill_id;
  std::string note;  // why it failed: required, unlike the draft's note

  bool operator==(const AiPaymentFailure&) const = default;
};

struct AiPaymentRunDraft {
  std::string money_account_id;  // pays the run
  std::string payment_date;
  std::vector<AiBillAllocation> lines;
  std::optional<std::string> branch_id;
  std::optional<std::string> note;

  bool operator==(const AiPaymentRunDraft&) const = default;
};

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
  std::string layout;  // the bank file layout

  bool operator==(const PaymentRunFile&) const = default;
};

struct PaymentRunMarkPaid {
  static constexpr std::string_view kOp = "payment_run.mark_paid";
  std::string id;
  std::string confirmation_reference;
  std::vector<AiPaymentFailure> failed;

  bool operator==(const PaymentRunMarkPaid&) const = default;
};

struct PayrollFile {
  static constexpr std::string_view kOp = "payroll.file";
  std::string run_id;
  std::string file;                 // which payroll file
  std::optional<std::string> bank;  // the layout of a bank file

  bool operator==(const PayrollFile&) const = default;
};

struct WhtItaxCsv {
  static constexpr std::string_view kOp = "wht.itax_csv";
  std::string from;
  std::string to;
  std::string kind;  // which withholding return

  bool operator==(const WhtItaxCsv&) const = default;
};

const RecordShape& record_shape(RecordTag<AiBillAllocation>);
const RecordShape& record_shape(RecordTag<AiPaymentFailure>);
const RecordShape& record_shape(RecordTag<AiPaymentRunDraft>);
const RecordShape& record_shape(RecordTag<PaymentRunCreate>);
const RecordShape& record_shape(RecordTag<PaymentRunSubmit>);
const RecordShape& record_shape(RecordTag<PaymentRunFile>);
const RecordShape& record_shape(RecordTag<PaymentRunMarkPaid>);
const RecordShape& record_shape(RecordTag<PayrollFile>);
const RecordShape& record_shape(RecordTag<WhtItaxCsv>);

}  // namespace tavoro::changes
