#include "db/sales/fiscal/invoice_fiscal.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/books/journal/document_dims.hpp"
#include "db/sales/invoices/etims_signed.hpp"
#include "db/sales/invoices/invoice_record.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kFiscalInvoiceNotFound = "That invoice was not found.";

struct OutboxStateWord {
  std::string_view outbox;
  std::string_view shown;
};
constexpr std::array<OutboxStateWord, 5> kOutboxStates{{{"pending_etims", "queued"},
                                                        {"PENDING", "queued"},
                                                        {"SUBMITTED", "queued"},
                                                        {"COMPLETED", "signed"},
                                                        {"FAILED", "failed"}}};

core::Result<std::string> shown_fiscal_state(std::string_view outbox_state) {
  for (const OutboxStateWord& word : kOutboxStates) {
    if (word.outbox == outbox_state) return std::string(word.shown);
  }
  return std::unexpected(core::storage_error());
}

core::Json fiscal_text_or_null(const std::optional<std::string>& text) {
  return text ? core::Json(*text) : core::Json(nullptr);
}

core::Result<core::Json> invoice_fiscal_command(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::optional<Invoice> invoice = TAVORO_TRY(find_invoice(books, id));
  // An invoice of a branch the member may not see is as unknown as a missing one.
  if (!invoice || !check_branch_in_scope(books, invoice->dims.branch)) {
    return std::unexpected(core::not_found(kFiscalInvoiceNotFound));
  }
  core::Json sale = nullptr;
  core::Json credit_notes = core::Json::array();
  const auto add = [&](RowMap&& row) -> core::Result<RowFlow> {
    const FiscalDoc doc = TAVORO_TRY(fiscal_doc_from_outbox(row));
    const std::string_view kind = TAVORO_TRY(row_str(row, "kind"));
    if (kind == "sale") {
      sale = serialize_fiscal_doc(doc);
    } else {
      credit_notes.push_back(serialize_fiscal_doc(doc));
    }
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(
      books.connection, "SELECT * FROM etims_outbox WHERE invoice_id=? ORDER BY seq", {id}, add));
  core::Json reply = core::Json::object();
  reply["invoiceId"] = id;
  reply["number"] = invoice->number;
  reply["sale"] = std::move(sale);
  reply["creditNotes"] = std::move(credit_notes);
  return reply;
}

}  // namespace

core::Result<FiscalDoc> fiscal_doc_from_outbox(const RowMap& row) {
  FiscalDoc doc;
  doc.id = TAVORO_TRY(row_str(row, "id"));
  const std::string_view state = TAVORO_TRY(row_str(row, "state"));
  doc.state = TAVORO_TRY(shown_fiscal_state(state));
  doc.reason = TAVORO_TRY(row_text(row, "error"));
  doc.error_code = TAVORO_TRY(row_text(row, "error_code"));
  doc.qr_url = TAVORO_TRY(row_text(row, "offline_url"));
  const std::optional<std::string> signed_text = TAVORO_TRY(row_text(row, "signed_json"));
  if (signed_text) {
    const EtimsSigned signed_data = TAVORO_TRY(read_etims_signed(*signed_text));
    doc.cu_invoice_number = signed_data.invoice_number;
    doc.receipt_signature = signed_data.receipt_signature;
    doc.internal_data = signed_data.internal_data;
    doc.qr_url = signed_data.etims_url;
    doc.receipt_counter = signed_data.receipt_number;
    doc.total_receipt_counter = signed_data.total_receipt_number;
    doc.signed_at = signed_data.signed_at;
  }
  const std::int64_t subtotal = TAVORO_TRY(row_int(row, "subtotal"));
  const std::int64_t tax = TAVORO_TRY(row_int(row, "tax"));
  doc.subtotal = TAVORO_TRY(core::safe_amount(subtotal));
  doc.tax = TAVORO_TRY(core::safe_amount(tax));
  doc.total = TAVORO_TRY(core::add_amounts(doc.subtotal, doc.tax));
  return doc;
}

core::Json serialize_fiscal_doc(const FiscalDoc& doc) {
  core::Json json = core::Json::object();
  json["id"] = doc.id;
  json["state"] = doc.state;
  json["reason"] = fiscal_text_or_null(doc.reason);
  json["errorCode"] = fiscal_text_or_null(doc.error_code);
  json["cuInvoiceNumber"] = fiscal_text_or_null(doc.cu_invoice_number);
  json["receiptSignature"] = fiscal_text_or_null(doc.receipt_signature);
  json["internalData"] = fiscal_text_or_null(doc.internal_data);
  json["qrUrl"] = fiscal_text_or_null(doc.qr_url);
  json["receiptCounter"] = fiscal_text_or_null(doc.receipt_counter);
  json["totalReceiptCounter"] = fiscal_text_or_null(doc.total_receipt_counter);
  json["signedAt"] = fiscal_text_or_null(doc.signed_at);
  json["subtotal"] = doc.subtotal;
  json["tax"] = doc.tax;
  json["total"] = doc.total;
  return json;
}

BindingTable invoice_fiscal_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"invoiceFiscal", invoice_fiscal_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
