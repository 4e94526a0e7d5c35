/*
 * Exposes the eTIMS outbox as named commands: each reads its JSON arguments, calls the queue or
 * results code and returns the outcome as JSON. A credit note can take a longer path.
 * etims_request_credit_note_command queues it at once when no approval policy applies; otherwise
 * it tries the enqueue, undoes it and stores the request as JSON. On final approval
 * apply_credit_note_request reads that JSON back and queues the document under an id derived from
 * the request, so fiscal_request_json and read_etims_document_input have to agree on the field
 * names.
 */
#include "db/tax/outbox/outbox_commands.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/arg_record.hpp"
#include "core/identifier.hpp"
#include "core/raw_json.hpp"
#include "core/result.hpp"
#include "db/approvals/approvals.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/books_today.hpp"
#include "db/books/company/company.hpp"
#include "db/sales/credit_notes/credit_note_record.hpp"
#include "db/sales/credit_notes/credit_notes.hpp"
#include "db/sales/invoices/invoice_record.hpp"
#include "db/tax/outbox/etims_queue.hpp"
#include "db/tax/outbox/etims_results.hpp"

namespace tavoro::db {
namespace {

// Both fields are optional, and a filter left empty asks for documents of no particular invoice,
// with open taken as false.
struct EtimsFilter {
  std::optional<std::string> invoice_id;
  std::optional<bool> open;
};

// Ties the JSON keys that callers send to the members and to the reader that checks each value.
// Renaming a key changes the command's interface.
constexpr auto record_fields(core::RecordTag<EtimsFilter>) {
  using R = EtimsFilter;
  return core::fields(core::member<&R::invoice_id, core::as_identifier>("invoiceId"),
                      core::member<&R::open, core::as_bool>("open"));
}

struct EtimsComplete {
  EtimsSigned signed_data;
  std::optional<std::string> offline_url;
};

// The key is signed, which is a C++ keyword and cannot be a member's name, so the member is called
// signed_data.
constexpr auto record_fields(core::RecordTag<EtimsComplete>) {
  using R = EtimsComplete;
  return core::list_fields(core::member<&R::signed_data, as_etims_signed>("signed"),
                           core::member<&R::offline_url, core::as_text>("offlineUrl"));
}

core::Json docs_json(const std::vector<EtimsDoc>& docs) {
  // Started as an array, so that no documents give an empty list; a default Json would be null.
  core::Json list = core::Json::array();
  for (const EtimsDoc& doc : docs) list.push_back(serialize_etims_doc(doc));
  return list;
}

core::Result<core::Json> etims_docs_command(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  const core::Json& argument = argument_at(args, 0);
  EtimsFilter filter;
  // A missing filter is allowed, but one that is sent has to pass the record's checks.
  if (!argument.is_null()) filter = TAVORO_TRY(core::read_checked_record<EtimsFilter>(argument));
  const std::vector<EtimsDoc> docs =
      TAVORO_TRY(list_etims_outbox(books, filter.invoice_id, filter.open.value_or(false)));
  return docs_json(docs);
}

core::Result<core::Json> etims_enqueue_command(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  EtimsEnqueueInput input = TAVORO_TRY(read_etims_document_input(argument_at(args, 0)));
  const EtimsDoc doc = TAVORO_TRY(submit_etims_document(books, std::move(input)));
  return serialize_etims_doc(doc);
}

// Writes the input in the form that read_etims_document_input reads on approval. A missing
// original reference or payload is stored as null, so the keys are the same for each request.
core::Json fiscal_request_json(const EtimsEnqueueInput& input) {
  return {{"kind", serialize_etims_doc_kind(input.kind)},
          {"invoiceId", input.invoice_id},
          {"ref", input.ref},
          {"originalRef", input.original_ref ? core::Json(*input.original_ref) : core::Json()},
          {"payload", input.payload ? input.payload->value() : core::Json()},
          {"subtotal", input.subtotal},
          {"tax", input.tax}};
}

// Every check of the queue applied now, nothing of it kept (its queue number
// included): the write is always undone.
core::Result<EtimsDoc> trial_enqueue(BooksContext& books, const EtimsEnqueueInput& input) {
  std::optional<EtimsDoc> doc;
  const core::EngineError undo = core::internal_error("trial write");
  // The body always ends in an error, even when the enqueue succeeds, and that error makes
  // write_transaction undo the write. The document is kept outside the body so that its computed
  // total outlives the undo.
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    doc = TAVORO_TRY(enqueue_etims_document(inner, input, std::nullopt));
    return std::unexpected(undo);
  };
  const core::Status undone = write_transaction(books, body);
  // Success here means a document was made and the transaction failed with precisely the trial's
  // own error. Any other error, such as a refused check, is passed on to the caller.
  if (doc && !undone && undone.error() == undo) return std::move(*doc);
  // If the transaction succeeded after all, there is no error to pass on, so the trial's internal
  // error is returned.
  return std::unexpected(undone ? undo : undone.error());
}

// Final approval issues the stored credit note once: an ordinary one through the
// credit notes of sales, a fiscal one queued for KRA dated the approval day.
core::Status apply_credit_note_request(BooksContext& books, std::string_view id,
                                       ApprovalStatus status) {
  // Any other status issues nothing.
  if (status != ApprovalStatus::Approved) return {};
  const std::optional<std::string> issued = TAVORO_TRY(credit_note_request_result(books, id));
  // A recorded result means the note was already issued, so a repeated call ends here without a
  // second one.
  if (issued) return {};
  const StoredCreditNoteRequest request = TAVORO_TRY(load_credit_note_request(books, id));
  const core::Json stored = core::parse_json(request.input_json);
  if (!request.fiscal) {
    auto input = read_credit_note_input(stored);
    // The input comes from storage and not from the approver, so failing to read it is reported as
    // a storage error.
    if (!input) return std::unexpected(core::storage_error());
    const CreditNote note = TAVORO_TRY(create_credit_note(books, *input));
    // Recorded only after the note exists, because the result is what marks the request as done.
    return record_credit_note_request_result(books, id, note.id);
  }
  auto input = read_etims_document_input(stored);
  if (!input) return std::unexpected(core::storage_error());
  // The same request always gives the same id: request r1 becomes credit_note_request|r1. This
  // lets the query below find a document queued earlier for it.
  const std::string outbox_id = "credit_note_request|" + std::string(id);
  // The prefix adds 20 characters, so the longer id is checked again before it is used.
  TAVORO_TRY(core::check_identifier(outbox_id));
  const SqlValue queued = TAVORO_TRY(
      query_scalar(books.connection, "SELECT 1 FROM etims_outbox WHERE id=?", {outbox_id}));
  // An empty value means no such row. If the document is already queued, only the result is still
  // to be recorded.
  if (std::holds_alternative<std::monostate>(queued)) {
    const std::string today = TAVORO_TRY(books_today(books));
    const std::optional<Company> company = TAVORO_TRY(get_company(books));
    // The lock is compared with today because the note takes the approval day as its date. The
    // lock date itself is closed, so a lock on 2024-02-10 blocks approval through that day.
    if (company && company->lock_date && today <= *company->lock_date) {
      return std::unexpected(
          core::period_locked("The books are closed up to " + *company->lock_date +
                              ", and this credit note would be issued today (" + today +
                              "). Reopen them, then "
                              "approve it"));
    }
    if (!input->payload || !input->payload->value().is_object()) {
      return std::unexpected(core::invalid_input("Send the fiscal document fields"));
    }
    core::Json payload = input->payload->value();
    // Replaces any date given with the request. The object test above has to come first, since
    // setting a key on a JSON list or text throws.
    payload["date"] = today;
    input->payload = core::RawJson(std::move(payload));
    // The trial at request time was undone and reserved nothing, so this enqueue can still be
    // refused if other notes have used up the invoice since.
    TAVORO_TRY(enqueue_etims_document(books, *input, outbox_id));
  }
  return record_credit_note_request_result(books, id, outbox_id);
}

core::Result<core::Json> etims_request_credit_note_command(BooksContext& books, std::string_view,
                                                           std::span<const core::Json> args) {
  EtimsEnqueueInput input = TAVORO_TRY(read_etims_document_input(argument_at(args, 0)));
  if (input.kind != EtimsDocumentKind::CreditNote) {
    return std::unexpected(core::invalid_input("Only a credit note waits for approval"));
  }
  // Done before the policy, the trial and the storing, so that all three work on the same input.
  input = TAVORO_TRY(read_fiscal_document_fields(books, std::move(input)));
  const std::optional<ApprovalPolicyRef> policy =
      TAVORO_TRY(credit_note_etims_policy(books, input));
  // Callers get one of two results: the queued document here, or the held request at the end.
  if (!policy) {
    const EtimsDoc doc = TAVORO_TRY(enqueue_etims_document(books, input, std::nullopt));
    return serialize_etims_doc(doc);
  }
  // The trial comes before storing, so a note the queue would refuse now is never put up for
  // approval. Its total becomes the amount of the request.
  const EtimsDoc trial = TAVORO_TRY(trial_enqueue(books, input));
  const Invoice invoice = TAVORO_TRY(get_invoice(books, input.invoice_id));
  // Filled inside the transaction and returned only once that has succeeded.
  core::Json held;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    held = TAVORO_TRY(store_credit_note_request(inner, true, invoice.id, fiscal_request_json(input),
                                                trial.total, invoice.dims.branch));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return held;
}

core::Result<core::Json> etims_update_doc_command(BooksContext& books, std::string_view,
                                                  std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  // The changes are handed on as raw JSON, and reading them is left to update_etims_doc.
  const EtimsDoc doc = TAVORO_TRY(update_etims_doc(books, id, argument_at(args, 1)));
  return serialize_etims_doc(doc);
}

core::Result<core::Json> etims_complete_doc_command(BooksContext& books, std::string_view,
                                                    std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const EtimsComplete complete =
      TAVORO_TRY(core::read_checked_record<EtimsComplete>(argument_at(args, 1)));
  const EtimsDoc doc =
      TAVORO_TRY(complete_etims_doc(books, id, complete.signed_data, complete.offline_url));
  return serialize_etims_doc(doc);
}

core::Result<core::Json> etims_discard_doc_command(BooksContext& books, std::string_view,
                                                   std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  TAVORO_TRY(discard_etims_doc(books, id));
  // A discarded document has nothing to return, so the caller receives JSON null.
  return nullptr;
}

core::Result<core::Json> etims_take_over_doc_command(BooksContext& books, std::string_view,
                                                     std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const EtimsDoc doc = TAVORO_TRY(take_over_etims_doc(books, id));
  return serialize_etims_doc(doc);
}

core::Result<core::Json> etims_post_credit_note_command(BooksContext& books, std::string_view,
                                                        std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  // Date and note may both be left out, and the absence is passed on as an empty optional for
  // post_signed_credit_note to settle.
  const std::optional<std::string> date = TAVORO_TRY(parse_optional_text_arg(argument_at(args, 1)));
  const std::optional<std::string> note = TAVORO_TRY(parse_optional_text_arg(argument_at(args, 2)));
  const EtimsDoc doc = TAVORO_TRY(post_signed_credit_note(books, id, date, note));
  return serialize_etims_doc(doc);
}

}  // namespace

// Connects approvals of the kind credit_note to the functions that describe and issue them.
// Ordinary and fiscal credit notes share this hook, and apply_credit_note_request tells them apart
// by the stored request.
void register_credit_note_approval_hook() {
  register_approval_hook("credit_note",
                         ApprovalHook{describe_credit_note_request, apply_credit_note_request});
}

BindingTable etims_outbox_bindings() {
  // Static storage keeps the rows alive after the return, however the table refers to them. The
  // names are what callers use, so each must stay paired with its command.
  static constexpr MethodBinding kBindings[] = {
      {"etimsDocs", etims_docs_command},
      {"etimsEnqueue", etims_enqueue_command},
      {"etimsRequestCreditNote", etims_request_credit_note_command},
      {"etimsUpdateDoc", etims_update_doc_command},
      {"etimsCompleteDoc", etims_complete_doc_command},
      {"etimsDiscardDoc", etims_discard_doc_command},
      {"etimsTakeOverDoc", etims_take_over_doc_command},
      {"etimsPostCreditNote", etims_post_credit_note_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
