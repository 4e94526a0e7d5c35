#include "changes/payment_file_operations.hpp"

#include <array>
#include <nlohmann/json.hpp>

namespace tavoro::changes {
namespace payment_file_fields {

constexpr std::array kPaymentRunCreate{
    field<&PaymentRunCreate::draft, HeldKind>("draft"),
};

constexpr std::array kPaymentRunSubmit{
    field<&PaymentRunSubmit::id, TextKind>("id"),
};

constexpr std::array kPaymentRunFile{
    field<&PaymentRunFile::id, TextKind>("id"),
    field<&PaymentRunFile::layout, HeldKind>("layout"),
};

constexpr std::array kPaymentRunMarkPaid{
    field<&PaymentRunMarkPaid::id, TextKind>("id"),
    field<&PaymentRunMarkPaid::confirmation_reference, HeldKind>("confirmationReference"),
    field<&PaymentRunMarkPaid::failed, ListKind<HeldKind>>("failed"),
};

constexpr std::array kPayrollFile{
    field<&PayrollFile::run_id, TextKind>("runId"),
    field<&PayrollFile::file, HeldKind>("file"),
    field<&PayrollFile::bank, HeldKind>("bank"),
};

constexpr std::array kWhtItaxCsv{
    field<&WhtItaxCsv::from, TextKind>("from"),
    field<&WhtItaxCsv::to, TextKind>("to"),
    field<&WhtItaxCsv::kind, TextKind>("kind"),
};

}  // namespace payment_file_fields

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
