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

const RecordSpec& record_spec(RecordTag<PaymentRunCreate>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::PaymentRunCreate",
                                    payment_file_fields::kPaymentRunCreate};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<PaymentRunSubmit>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::PaymentRunSubmit",
                                    payment_file_fields::kPaymentRunSubmit};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<PaymentRunFile>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::PaymentRunFile",
                                    payment_file_fields::kPaymentRunFile};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<PaymentRunMarkPaid>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::PaymentRunMarkPaid",
                                    payment_file_fields::kPaymentRunMarkPaid};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<PayrollFile>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::PayrollFile",
                                    payment_file_fields::kPayrollFile};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<WhtItaxCsv>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::WhtItaxCsv",
                                    payment_file_fields::kWhtItaxCsv};
  return kSpec;
}

}  // namespace tavoro::changes
