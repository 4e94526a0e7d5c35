/*
 * Checks fiscal documents and places them in the outbox in the pending_etims state. A submission
 * first has its reference and payload rewritten if a station session is active, then a credit note
 * is tested against the approval policies, and then one write validates the document, takes a
 * sequence number and inserts the row. Sales and credit notes share the amount and invoice checks
 * and part ways after them: a sale must match an unsent invoice, a credit note must name a
 * completed sale. Sequence numbers are drawn after the checks, so a refusal uses none up.
 */
#include "db/tax/outbox/etims_queue.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/result.hpp"
#include "core/sha256.hpp"
#include "db/approvals/document_dims.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/sales/invoices/invoice_record.hpp"
#include "db/switching/switching.hpp"
#include "db/tax/outbox/fiscal_checks.hpp"
#include "db/tax_links/tax_links.hpp"

namespace tavoro::db {
namespace {

constexpr std::size_t kMostEtimsRefChars = 50;
// With the six characters of "cloud_" this makes 46, within the 50 that check_etims_ref allows
// when enqueue_etims_document tests the reference again.
constexpr std::size_t kCloudRefHexDigits = 40;
constexpr std::string_view kNeedsSignedInvoice =
    "A credit note needs the invoice to be signed by KRA first";
constexpr std::string_view kAlreadyOnEtims = "This invoice is already on eTIMS";
constexpr std::string_view kEtimsEnqueueAction = "etims.enqueue";

core::Status refuse_queueing(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// Limited to ASCII, so the byte count in check_etims_ref is also the character count. Inner spaces
// and slashes are refused.
bool etims_ref_char(char c) {
  return is_ascii_letter(c) || is_ascii_digit(c) || c == '_' || c == '.' || c == ',' || c == '-';
}

// A missing payload becomes JSON null. The result is a value of its own, so callers can change it
// while the input stays const.
core::Json enqueue_payload(const EtimsEnqueueInput& input) {
  return input.payload ? input.payload->value() : core::Json(nullptr);
}

// An invoice outside the member's branches is as unknown as a missing one.
core::Result<Invoice> etims_invoice_in_scope(BooksContext& books, std::string_view id) {
  Invoice invoice = TAVORO_TRY(get_invoice(books, id));
  if (!check_branch_in_scope(books, invoice.dims.branch)) {
    return std::unexpected(core::invalid_input(kInvoiceNotFound));
  }
  return invoice;
}

// Several credit notes may be queued for one invoice, so no earlier one is looked for here;
// check_etims_credit_note receives the amount and the payload.
core::Status check_queued_credit_note(BooksContext& books, const Invoice& invoice,
                                      const EtimsEnqueueInput& input, const core::Json& payload,
                                      core::Amount amount) {
  const std::optional<RowMap> sale = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT ref FROM etims_outbox WHERE invoice_id=? AND kind='sale' AND state='COMPLETED'",
      {invoice.id}));
  // Both signs of a signed sale are required: a completed sale row in the outbox and the signature
  // on the invoice itself.
  if (!sale || !invoice.etims) return refuse_queueing(kNeedsSignedInvoice);
  const std::string_view sale_ref = TAVORO_TRY(row_str(*sale, "ref"));
  // The match is exact, including case, and against the stored reference. For a sale queued under
  // a station session that is the cloud_ form, so the caller must pass that one.
  if (!input.original_ref || *input.original_ref != sale_ref) {
    return refuse_queueing("A credit note must name the signed invoice it corrects");
  }
  return check_etims_credit_note(books, invoice, payload, amount, std::nullopt);
}

// The payload is taken by mutable reference and turned into text after this check, so a change
// made to it here would reach the stored row.
core::Status check_queued_sale(BooksContext& books, const Invoice& invoice,
                               const EtimsEnqueueInput& input, core::Json& payload) {
  if (invoice.status != InvoiceStatus::Issued && invoice.status != InvoiceStatus::PartiallyPaid &&
      invoice.status != InvoiceStatus::Paid) {
    return refuse_queueing("Issue the invoice before sending it to eTIMS");
  }
  // Covers an invoice already signed. The query below covers one whose sale row is still in the
  // outbox in any state, a failed one included, until that row is gone.
  if (invoice.etims) return refuse_queueing(kAlreadyOnEtims);
  const std::optional<RowMap> queued = TAVORO_TRY(query_first_row(
      books.connection, "SELECT 1 FROM etims_outbox WHERE invoice_id=? AND kind='sale'",
      {invoice.id}));
  if (queued) return refuse_queueing(kAlreadyOnEtims);
  // Subtotal and tax are compared one by one, as an equal sum could hide a different split.
  if (input.subtotal != invoice.subtotal || input.tax != invoice.tax) {
    return refuse_queueing("The eTIMS amounts don't match the invoice");
  }
  TAVORO_TRY(check_fiscal_lines(invoice.lines, payload));
  if (input.original_ref) return refuse_queueing("Only a credit note names an original invoice");
  return {};
}

}  // namespace

core::Result<std::string> check_etims_ref(std::string_view text) {
  // Length is measured after trimming, so surrounding spaces do not count toward the 50, and text
  // of spaces alone is refused as empty.
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty() || trimmed.size() > kMostEtimsRefChars ||
      !std::ranges::all_of(trimmed, etims_ref_char)) {
    return std::unexpected(core::invalid_input(
        "An eTIMS reference is 1 to 50 letters, digits, dashes, dots or underscores"));
  }
  return std::string(trimmed);
}

core::Result<EtimsEnqueueInput> read_fiscal_document_fields(BooksContext& books,
                                                            EtimsEnqueueInput input) {
  const LocalEtimsStation* station = local_etims_station(books);
  // Without a station nothing is changed or checked here; enqueue_etims_document tests the
  // reference itself.
  if (!station) return input;
  // The given reference has to be tested before it is hashed, because the hashed form would pass
  // the check whatever it was made from.
  TAVORO_TRY(check_etims_ref(input.ref));
  // Documents of many books meet at one KRA device: the session's key keeps
  // their numbers apart.
  const std::string cloud_ref =
      "cloud_" + core::to_hex_lower(core::sha256(station->key + ":" + input.ref))
                     .substr(0, kCloudRefHexDigits);
  core::Json payload = enqueue_payload(input);
  if (!payload.is_object()) {
    return std::unexpected(core::invalid_input("Send the fiscal document fields"));
  }
  // Replaces a number the caller may have put in the payload, so the payload and the row's ref
  // agree.
  payload["traderInvoiceNumber"] = cloud_ref;
  if (input.original_ref) payload["originalTraderInvoiceNumber"] = *input.original_ref;
  // The input should pass through here once: a second pass would hash the cloud reference again
  // and give a different number.
  input.ref = cloud_ref;
  input.payload = core::RawJson(std::move(payload));
  return input;
}

core::Result<std::optional<ApprovalPolicyRef>> credit_note_etims_policy(
    BooksContext& books, const EtimsEnqueueInput& input) {
  const core::Amount amount = TAVORO_TRY(core::add_amounts(input.subtotal, input.tax));
  const Invoice invoice = TAVORO_TRY(get_invoice(books, input.invoice_id));
  // Policies are looked up before the queueing refuses bad amounts, so a negative sum is treated
  // as 0 here. The template argument is needed because Amount and the literal 0 can differ in
  // type.
  return find_approval_policy(books, "credit_note", std::max<core::Amount>(amount, 0),
                              invoice.dims.branch);
}

core::Result<EtimsDoc> enqueue_etims_document(BooksContext& books, const EtimsEnqueueInput& input,
                                              const std::optional<std::string>& id) {
  // Lives outside the body because the id is needed once the write is done, to read the document
  // back.
  std::string doc_id;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    const std::string ref = TAVORO_TRY(check_etims_ref(input.ref));
    const core::Amount amount = TAVORO_TRY(core::add_amounts(input.subtotal, input.tax));
    // The separate sign tests catch what the sum lets through: -1 and 2 add up to 1 but are
    // refused.
    if (amount < 1 || input.subtotal < 0 || input.tax < 0) {
      return refuse_queueing("An eTIMS document needs an amount greater than zero");
    }
    const Invoice invoice = TAVORO_TRY(etims_invoice_in_scope(inner, input.invoice_id));
    const bool brought_across = TAVORO_TRY(invoice_brought_across(inner, invoice.id));
    if (brought_across) {
      return refuse_queueing(
          "This invoice was brought across from your old system, which handled it. It isn't "
          "sent to eTIMS");
    }
    core::Json payload = enqueue_payload(input);
    if (input.kind == EtimsDocumentKind::CreditNote) {
      TAVORO_TRY(check_queued_credit_note(inner, invoice, input, payload, amount));
    } else {
      TAVORO_TRY(check_queued_sale(inner, invoice, input, payload));
    }
    // A caller that has already settled on an id passes it in. It must be known before the claim
    // below, which records it.
    if (id) {
      doc_id = *id;
    } else {
      doc_id = TAVORO_TRY(new_id(inner));
    }
    // Two devices queuing one invoice apart meet as a conflict, and KRA gets
    // the sale of the device whose claim the space takes.
    if (input.kind == EtimsDocumentKind::Sale) {
      const std::string key = TAVORO_TRY(etims_sale_claim_key(invoice.id));
      TAVORO_TRY(claim_documents(inner, {key}, kEtimsEnqueueAction, {{"docId", doc_id}}));
    }
    // Taken after the checks and the claim, and inside the write, just before the row that uses
    // it.
    const std::int64_t seq = TAVORO_TRY(next_etims_sequence(inner));
    const std::string now = TAVORO_TRY(clock_now_text(inner));
    const std::string payload_text = TAVORO_TRY(compact_json_text(payload));
    TAVORO_TRY(sql_execute(
        inner.connection,
        "INSERT INTO etims_outbox(id,ref,kind,invoice_id,original_ref,seq,state,payload_json,"
        "subtotal,tax,created_at,updated_at) VALUES(?,?,?,?,?,?,'pending_etims',?,?,?,?,?)",
        {doc_id, ref, std::string(serialize_etims_doc_kind(input.kind)), invoice.id,
         sql_optional_text(input.original_ref), seq, payload_text, input.subtotal, input.tax, now,
         now}));
    return {};
  };
  // The row is read back after the write, so the caller gets the document as stored.
  TAVORO_TRY(write_transaction(books, body));
  return get_etims_doc(books, doc_id);
}

core::Result<EtimsDoc> submit_etims_document(BooksContext& books, EtimsEnqueueInput input) {
  // Runs first so that the policy check and the queueing see the same rewritten input.
  input = TAVORO_TRY(read_fiscal_document_fields(books, std::move(input)));
  if (input.kind == EtimsDocumentKind::CreditNote) {
    const std::optional<ApprovalPolicyRef> policy =
        TAVORO_TRY(credit_note_etims_policy(books, input));
    // Nothing has been written at this point. A credit note held by a policy stops here, before
    // the queueing checks have looked at it.
    if (policy) return std::unexpected(core::approval_required());
  }
  return enqueue_etims_document(books, input, std::nullopt);
}

}  // namespace tavoro::db
