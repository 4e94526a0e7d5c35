/*
 * Answers invoiceFiscal by finding the invoice, checking that the member may see its branch, and
 * then sorting its outbox documents into one sale and a list of credit notes. Each document passes
 * through fiscal_doc_of, which flattens the outbox row and its signed data, and then
 * serialize_fiscal_doc, which fixes the member names of the reply. Nothing is written.
 */
#include "db/sales/fiscal/invoice_fiscal.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "db/approvals/document_dims.hpp"
#include "db/base/arg_readers.hpp"
#include "db/sales/invoices/invoice_record.hpp"
#include "db/tax_links/etims_outbox.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kFiscalInvoiceNotFound = "That invoice was not found.";

// How the invoice's screens name where a document stands.
std::string_view shown_fiscal_state(EtimsState state) {
  // States other than Completed and Failed read as queued, so a document already submitted but not
  // yet answered still shows as waiting, and so would a state added later.
  switch (state) {
    case EtimsState::Completed:
      return "signed";
    case EtimsState::Failed:
      return "failed";
    default:
      return "queued";
  }
}

core::Result<core::Json> invoice_fiscal_command(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::optional<Invoice> invoice = TAVORO_TRY(find_invoice(books, id));
  // An invoice of a branch the member may not see is as unknown as a missing one.
  if (!invoice || !check_branch_in_scope(books, invoice->dims.branch)) {
    return std::unexpected(core::not_found(kFiscalInvoiceNotFound));
  }
  // Stays null when the outbox holds no sale document, as for a draft, so the reply has the same
  // members either way.
  core::Json sale = nullptr;
  core::Json credit_notes = core::Json::array();
  const std::vector<EtimsDoc> docs = TAVORO_TRY(list_etims_outbox(books, id, false));
  for (const EtimsDoc& doc : docs) {
    // The reply has room for one sale: if the list held two, the later one would be shown. Any
    // other kind goes to the credit notes, in the order of the list.
    if (doc.kind == EtimsDocumentKind::Sale) {
      sale = serialize_fiscal_doc(fiscal_doc_of(doc));
    } else {
      credit_notes.push_back(serialize_fiscal_doc(fiscal_doc_of(doc)));
    }
  }
  core::Json reply = core::Json::object();
  reply["invoiceId"] = id;
  reply["number"] = invoice->number;
  reply["sale"] = std::move(sale);
  reply["creditNotes"] = std::move(credit_notes);
  return reply;
}

}  // namespace

// Fields that come from the signature stay empty until the outbox row has signed data.
FiscalDoc fiscal_doc_of(const EtimsDoc& outbox) {
  FiscalDoc doc;
  doc.id = outbox.id;
  doc.state = shown_fiscal_state(outbox.state);
  doc.reason = outbox.error;
  doc.error_code = outbox.error_code;
  // Set first as the fallback; the URL in the signed data replaces it below, so this assignment
  // must stay ahead of that block.
  doc.qr_url = outbox.offline_url;
  if (outbox.signed_data) {
    const EtimsSigned& signed_data = *outbox.signed_data;
    doc.cu_invoice_number = signed_data.invoice_number;
    doc.receipt_signature = signed_data.receipt_signature;
    doc.internal_data = signed_data.internal_data;
    doc.qr_url = signed_data.etims_url;
    // The outbox's receipt numbers are shown under the name of counters; they stay text.
    doc.receipt_counter = signed_data.receipt_number;
    doc.total_receipt_counter = signed_data.total_receipt_number;
    doc.signed_at = signed_data.signed_at;
  }
  doc.subtotal = outbox.subtotal;
  doc.tax = outbox.tax;
  doc.total = outbox.total;
  return doc;
}

// Empty fields are written as null and not left out, so a reader finds the same members in every
// state. The three amounts always have a value.
core::Json serialize_fiscal_doc(const FiscalDoc& doc) {
  core::Json json = core::Json::object();
  json["id"] = doc.id;
  json["state"] = doc.state;
  json["reason"] = core::optional_json(doc.reason);
  json["errorCode"] = core::optional_json(doc.error_code);
  json["cuInvoiceNumber"] = core::optional_json(doc.cu_invoice_number);
  json["receiptSignature"] = core::optional_json(doc.receipt_signature);
  json["internalData"] = core::optional_json(doc.internal_data);
  json["qrUrl"] = core::optional_json(doc.qr_url);
  json["receiptCounter"] = core::optional_json(doc.receipt_counter);
  json["totalReceiptCounter"] = core::optional_json(doc.total_receipt_counter);
  json["signedAt"] = core::optional_json(doc.signed_at);
  json["subtotal"] = doc.subtotal;
  json["tax"] = doc.tax;
  json["total"] = doc.total;
  return json;
}

BindingTable invoice_fiscal_bindings() {
  // Static storage keeps the bindings alive after the call returns.
  static constexpr MethodBinding kBindings[] = {
      {"invoiceFiscal", invoice_fiscal_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
