/*
 * Describes how the payment run, payroll file and withholding records map to JSON. Each constexpr
 * table ties a struct member to its JSON name and to the kind that reads and writes it, and each
 * record_shape overload pairs a table with the type name that appears in read errors. Generic
 * record code picks the overload by its RecordTag, so a draft reaches its bill lines through the
 * shapes of the nested structs.
 */
#include "changes/payment_file_operations.hpp"

#include <array>
#include <nlohmann/json.hpp>

#include "changes/field_kinds.hpp"

namespace tavoro::changes {
namespace payment_file_fields {

// Entry order is part of the format: it sets the positions in the array form, the member order in
// the compact text and which missing field is reported first. Moving an entry changes all three.
constexpr std::array kBillAllocation{
    field<&AiBillAllocation::bill_id, TextKind>("billId"),
    field<&AiBillAllocation::amount, AmountTextKind>("amount"),
};

// The note uses the same TextKind as the draft's note, yet null is refused here. The member is a
// plain std::string, while the draft's is a std::optional.
constexpr std::array kPaymentFailure{
    field<&AiPaymentFailure::bill_id, TextKind>("billId"),
    field<&AiPaymentFailure::note, TextKind>("note"),
};

// The payment date is read as plain text, so "p" is accepted as readily as a real date. The two
// optional fields are written as null when empty rather than left out.
constexpr std::array kPaymentRunDraft{
    field<&AiPaymentRunDraft::money_account_id, TextKind>("moneyAccountId"),
    field<&AiPaymentRunDraft::payment_date, TextKind>("paymentDate"),
    field<&AiPaymentRunDraft::lines, ListKind<RecordKind<AiBillAllocation>>>("lines"),
    field<&AiPaymentRunDraft::branch_id, TextKind>("branchId"),
    field<&AiPaymentRunDraft::note, TextKind>("note"),
};

constexpr std::array kPaymentRunCreate{
    field<&PaymentRunCreate::draft, RecordKind<AiPaymentRunDraft>>("draft"),
};

constexpr std::array kPaymentRunSubmit{
    field<&PaymentRunSubmit::id, TextKind>("id"),
};

constexpr std::array kPaymentRunFile{
    field<&PaymentRunFile::id, TextKind>("id"),
    field<&PaymentRunFile::layout, TextKind>("layout"),
};

// An empty failed list is valid, but the member itself must be present.
constexpr std::array kPaymentRunMarkPaid{
    field<&PaymentRunMarkPaid::id, TextKind>("id"),
    field<&PaymentRunMarkPaid::confirmation_reference, TextKind>("confirmationReference"),
    field<&PaymentRunMarkPaid::failed, ListKind<RecordKind<AiPaymentFailure>>>("failed"),
};

constexpr std::array kPayrollFile{
    field<&PayrollFile::run_id, TextKind>("runId"),
    field<&PayrollFile::file, TextKind>("file"),
    field<&PayrollFile::bank, TextKind>("bank"),
};

constexpr std::array kWhtItaxCsv{
    field<&WhtItaxCsv::from, TextKind>("from"),
    field<&WhtItaxCsv::to, TextKind>("to"),
    field<&WhtItaxCsv::kind, TextKind>("kind"),
};

}  // namespace payment_file_fields

// The shape is a static constexpr object, so the returned reference stays valid for the whole run.
const RecordShape& record_shape(RecordTag<AiBillAllocation>) {
  static constexpr RecordShape kShape{"struct AiBillAllocation",
                                      payment_file_fields::kBillAllocation};
  return kShape;
}

const RecordShape& record_shape(RecordTag<AiPaymentFailure>) {
  static constexpr RecordShape kShape{"struct AiPaymentFailure",
                                      payment_file_fields::kPaymentFailure};
  return kShape;
}

const RecordShape& record_shape(RecordTag<AiPaymentRunDraft>) {
  static constexpr RecordShape kShape{"struct AiPaymentRunDraft",
                                      payment_file_fields::kPaymentRunDraft};
  return kShape;
}

// Operations are named "struct variant ChangeOperation::..." and nested records just "struct ...".
// The tests compare these names exactly, so renaming one changes the error text.
const RecordShape& record_shape(RecordTag<PaymentRunCreate>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::PaymentRunCreate",
                                      payment_file_fields::kPaymentRunCreate};
  return kShape;
}

const RecordShape& record_shape(RecordTag<PaymentRunSubmit>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::PaymentRunSubmit",
                                      payment_file_fields::kPaymentRunSubmit};
  return kShape;
}

const RecordShape& record_shape(RecordTag<PaymentRunFile>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::PaymentRunFile",
                                      payment_file_fields::kPaymentRunFile};
  return kShape;
}

const RecordShape& record_shape(RecordTag<PaymentRunMarkPaid>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::PaymentRunMarkPaid",
                                      payment_file_fields::kPaymentRunMarkPaid};
  return kShape;
}

const RecordShape& record_shape(RecordTag<PayrollFile>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::PayrollFile",
                                      payment_file_fields::kPayrollFile};
  return kShape;
}

const RecordShape& record_shape(RecordTag<WhtItaxCsv>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::WhtItaxCsv",
                                      payment_file_fields::kWhtItaxCsv};
  return kShape;
}

}  // namespace tavoro::changes
