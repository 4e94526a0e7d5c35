// issue_fiscal_document and the reads of a stored document. The numbers, the
// row and the block's advance commit together or not at all.
#include "etims-agent/station/numbering.hpp"

#include <array>

#include "core/result.hpp"
#include "etims-agent/ledger/ledger_operations.hpp"
#include "etims-agent/records/records.hpp"
#include "etims-agent/station/sale_requests.hpp"
#include "etims-agent/time/kra_time.hpp"

namespace tavoro::etims {
namespace {

// The 14 placeholders follow the order of the array in insert_doc_row, so a new column means
// changing both. Delivery always starts afresh: sale not sent, queued, no attempts, no error.
constexpr std::string_view kInsertDoc =
    "INSERT INTO docs (ref, kind, original_ref, invc_no, cur_rcpt_no, tot_rcpt_no, amount_cents, "
    "tax_cents, issued_at, receipt_json, sale_body, receipt_body, sale_sent, state, attempts, "
    "next_attempt_at, error, block_id, settled)\n"
    "             VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, 0, 'queued', 0, NULL, "
    "NULL, ?13, ?14)";
constexpr std::string_view kSelectDoc = "SELECT * FROM docs WHERE ref = ?1";
constexpr std::string_view kSelectBlockById = "SELECT * FROM block WHERE id = ?1";
// The count grows inside the statement, while the running totals are replaced by the text the
// caller worked out.
constexpr std::string_view kAdvanceBlock =
    "UPDATE block SET used=used+1,totals_json=?2 WHERE id=?1";

std::unexpected<EtimsAgentError> numbering_storage_error() {
  return std::unexpected(EtimsAgentError::storage_error());
}

// An absent text is bound as NULL, which stays distinct from an empty one.
SqlValue optional_sql_text(const std::optional<std::string>& text) {
  if (!text) return std::monostate{};
  return *text;
}

// What a document is numbered with. Just one of `allocation` and `block` is set, and which one
// tells the later steps whether there is a block to advance and settle.
struct Numbered {
  Numbers numbers;
  RunningTotals totals;  // before this document
  std::optional<Allocation> allocation;
  std::optional<BlockRow> block;
};

// Adds the count already used to the block's first numbers: with a first invoice number of 101 and
// 3 used, the next is 104. All three counters move in step. The caller must have picked a block
// with numbers left, as `used` is not compared with the size here. An overflow ends in a storage
// error.
AgentResult<Numbers> numbers_from_block(const BlockRow& block) {
  auto first = read_record_text<Numbers>(block.first_json);
  if (!first) return numbering_storage_error();
  Numbers numbers = *first;
  if (__builtin_add_overflow(numbers.invc_no, block.used, &numbers.invc_no) ||
      __builtin_add_overflow(numbers.cur_rcpt_no, block.used, &numbers.cur_rcpt_no) ||
      __builtin_add_overflow(numbers.tot_rcpt_no, block.used, &numbers.tot_rcpt_no)) {
    return numbering_storage_error();
  }
  return numbers;
}

AgentResult<Numbered> take_numbers(AgentConnection& connection, const NumberingSource& source,
                                   const FiscalDocument& fiscal, const DocumentTotals& totals) {
  Numbered numbered;
  // A block id decides the source, and `allocate` is then not looked at. The row is read inside
  // the transaction that advances it, so its count cannot be out of date.
  if (source.block_id) {
    const std::array<SqlValue, 1> id{*source.block_id};
    const auto rows = TAVORO_TRY(connection.query(kSelectBlockById, id));
    // The block named by the caller is no longer stored. The issue fails and does not turn to the
    // ledger instead.
    if (rows.empty()) return numbering_storage_error();
    numbered.block = TAVORO_TRY(read_block_row(rows.front()));
    numbered.numbers = TAVORO_TRY(numbers_from_block(*numbered.block));
    auto running = read_record_text<RunningTotals>(numbered.block->totals_json);
    if (!running) return numbering_storage_error();
    numbered.totals = *running;
    return numbered;
  }
  if (!source.allocate) return numbering_storage_error();
  // The ledger is asked while the local transaction is open, so a refusal or a failed call leaves
  // no row behind.
  const AllocateRequest request{fiscal.ref, fiscal.kind, totals.amount, totals.tax};
  numbered.allocation = TAVORO_TRY(source.allocate(request));
  numbered.numbers = numbered.allocation->numbers;
  numbered.totals = numbered.allocation->totals;
  return numbered;
}

std::unexpected<EtimsAgentError> signing_failed() {
  return std::unexpected(EtimsAgentError::invalid_input(std::string(kCannotSign)));
}

struct Signed {
  std::string rcpt_sign;
  std::string intrl_data;
};

// A failure of any signing step is the one sentence "An amount is too large to sign.".
AgentResult<Signed> sign_document(const StationSigner& signer, const FiscalDocument& fiscal,
                                  const Numbered& numbered, const DocumentTotals& totals,
                                  std::string_view rcpt_pbct_dt) {
  // The receipt numbers are part of the signed text, so signing can only follow numbering.
  const auto text =
      signature_text(SignatureInput{rcpt_pbct_dt, totals, fiscal.kind, signer.device,
                                    numbered.numbers.cur_rcpt_no, numbered.numbers.tot_rcpt_no});
  if (!text) return signing_failed();
  auto rcpt_sign = receipt_signature(*text, signer.keys.sign_key.view());
  if (!rcpt_sign) return signing_failed();
  // Takes the running totals as they stood before this document, with its own amount passed beside
  // them. Totals that already included it would count it twice.
  auto intrl_data = internal_data(
      InternalDataInput{fiscal.kind, numbered.totals, totals.amount, numbered.numbers.cur_rcpt_no,
                        signer.device.install_date, fiscal.issued_at},
      signer.keys.intrl_key.view());
  if (!intrl_data) return signing_failed();
  return Signed{std::move(*rcpt_sign), std::move(*intrl_data)};
}

// Counts the document into the block, so the next one starts from the new totals. With sales of
// 50000 so far, a sale of 11600 stores 61600. A credit note adds its amount to the returns and
// leaves the sales as they were.
AgentStatus advance_block(AgentConnection& connection, const BlockRow& block, DocKind kind,
                          RunningTotals totals, std::int64_t amount) {
  // Refers into the by-value copy of the totals, so the caller's stay as they were and an overflow
  // stores nothing.
  std::int64_t& sum = kind == DocKind::Sale ? totals.normal_cents : totals.return_cents;
  if (__builtin_add_overflow(sum, amount, &sum)) return numbering_storage_error();
  const std::array<SqlValue, 2> params{block.id, write_record_text(totals)};
  return connection.execute(kAdvanceBlock, params);
}

AgentStatus number_and_store(AgentConnection& connection, const NumberingSource& source,
                             const StationSigner& signer, const FiscalDocument& fiscal,
                             std::optional<Allocation>& allocation) {
  // Priced before any number is taken, so a document that no longer prices spends none.
  const DocumentTotals totals = TAVORO_TRY(document_band_totals(fiscal.document.lines));
  Numbered numbered = TAVORO_TRY(take_numbers(connection, source, fiscal, totals));
  allocation = numbered.allocation;

  // Formatted once and used for both the request and the signature, so the two cannot carry
  // different times.
  const std::string rcpt_pbct_dt = format_kra_datetime(fiscal.issued_at);
  const SaleRequestInput request{
      signer.device,   fiscal.kind,       numbered.numbers, fiscal.original_invc_no,
      fiscal.document, fiscal.item_codes, rcpt_pbct_dt};
  TrnsSalesSaveReq sale = TAVORO_TRY(build_sale_request(request));
  const Signed signature =
      TAVORO_TRY(sign_document(signer, fiscal, numbered, totals, rcpt_pbct_dt));
  TrnsSalesRcptSaveReq receipt =
      build_receipt_request(request, signature.intrl_data, signature.rcpt_sign);
  const std::string qr_url = receipt_qr_url(signer.portals, signer.device, signature.rcpt_sign);
  Archive issued;
  issued.doc = build_receipt_record(
      ReceiptRecordInput{fiscal.ref, fiscal.kind, numbered.numbers, signer.device, fiscal.issued_at,
                         signature.rcpt_sign, signature.intrl_data, qr_url, totals});
  issued.sale = std::move(sale);
  issued.receipt = std::move(receipt);
  issued.original_ref = fiscal.original_ref;
  issued.amount_cents = totals.amount;
  issued.tax_cents = totals.tax;
  issued.issued_at = fiscal.issued_at;

  DocRow row = archived_doc_row(fiscal.ref, issued);
  // archived_doc_row marks its row as settled with no block. Numbers taken from a block still have
  // to be reported to the ledger, so both fields are set again here.
  row.block_id = numbered.block ? std::optional(numbered.block->id) : std::nullopt;
  row.settled = !numbered.block;
  TAVORO_TRY(insert_doc_row(connection, row));
  // The advance shares the transaction with the insert. If either were kept without the other, a
  // number would be given out twice or skipped.
  if (numbered.block) {
    TAVORO_TRY(
        advance_block(connection, *numbered.block, fiscal.kind, numbered.totals, totals.amount));
  }
  return {};
}

}  // namespace

// The returned function shares ownership of the ledger client, which therefore lives as long as
// the function does.
AllocateNumbers ledger_numbers(std::shared_ptr<CloudLedger> ledger) {
  return [ledger = std::move(ledger)](const AllocateRequest& request) {
    return ledger_allocate(*ledger, request.ref, request.kind, request.amount_cents,
                           request.tax_cents);
  };
}

AllocateNumbers cloud_ledger_numbers(std::shared_ptr<CloudLedger> ledger,
                                     CloudAllocateRequest access) {
  return [ledger = std::move(ledger), access = std::move(access)](const AllocateRequest& request) {
    // Works on a copy, so `access` stays a template for further calls. The reference, kind and
    // amounts come from the document being issued and replace whatever the template held.
    CloudAllocateRequest asked = access;
    asked.ref = request.ref;
    asked.kind = request.kind;
    asked.amount_cents = request.amount_cents;
    asked.tax_cents = request.tax_cents;
    return ledger_cloud_allocate(*ledger, asked);
  };
}

// Builds the row from an archive alone, so an archived document and a newly issued one are laid
// out alike. Delivery fields keep their defaults, and `settled` is true unless the caller changes
// it.
DocRow archived_doc_row(std::string_view ref, const Archive& archive) {
  DocRow row;
  row.ref = std::string(ref);
  row.kind = doc_kind_text(archive.doc.kind);
  row.original_ref = archive.original_ref;
  row.invc_no = archive.doc.invc_no;
  row.cur_rcpt_no = archive.doc.cur_rcpt_no;
  row.tot_rcpt_no = archive.doc.tot_rcpt_no;
  row.amount_cents = archive.amount_cents;
  row.tax_cents = archive.tax_cents;
  row.issued_at = archive.issued_at;
  row.receipt_json = write_record_text(archive.doc);
  row.sale_body = write_record_text(archive.sale);
  row.receipt_body = write_record_text(archive.receipt);
  row.settled = true;
  return row;
}

// Writes only the fields listed here. The row's own state, attempts and error are ignored, since
// the statement sets them itself.
AgentStatus insert_doc_row(AgentConnection& connection, const DocRow& row) {
  const std::array<SqlValue, 14> params{row.ref,
                                        row.kind,
                                        optional_sql_text(row.original_ref),
                                        row.invc_no,
                                        row.cur_rcpt_no,
                                        row.tot_rcpt_no,
                                        row.amount_cents,
                                        row.tax_cents,
                                        row.issued_at,
                                        row.receipt_json,
                                        row.sale_body,
                                        row.receipt_body,
                                        optional_sql_text(row.block_id),
                                        std::int64_t{row.settled ? 1 : 0}};
  return connection.execute(kInsertDoc, params);
}

// Returns the ledger's allocation, or nothing when a block supplied the numbers. `with_document`
// may be empty; otherwise it runs last in the same transaction, and an error from it undoes the
// document and the block's advance as well.
AgentResult<std::optional<Allocation>> issue_fiscal_document(
    AgentStore& store, const NumberingSource& source, const StationSigner& signer,
    const FiscalDocument& fiscal, const StoredWithDocument& with_document) {
  std::optional<Allocation> allocation;
  TAVORO_TRY(store.write([&](AgentConnection& connection) -> AgentStatus {
    TAVORO_TRY(number_and_store(connection, source, signer, fiscal, allocation));
    if (with_document) return with_document(connection);
    return {};
  }));
  return allocation;
}

// An unknown reference is a success holding nothing. An error means that the store could not be
// read or the row made no sense.
AgentResult<std::optional<DocRow>> doc_by_ref(AgentStore& store, std::string_view ref) {
  std::optional<DocRow> doc;
  TAVORO_TRY(store.read([&](AgentConnection& connection) -> AgentStatus {
    const std::array<SqlValue, 1> params{std::string(ref)};
    const auto rows = TAVORO_TRY(connection.query(kSelectDoc, params));
    if (rows.empty()) return {};
    doc = TAVORO_TRY(read_doc_row(rows.front()));
    return {};
  }));
  return doc;
}

// Here a missing document is an error, unlike in doc_by_ref.
AgentResult<EtimsReceiptDto> require_local_receipt(AgentStore& store, std::string_view ref) {
  const auto row = TAVORO_TRY(doc_by_ref(store, ref));
  if (!row) return std::unexpected(EtimsAgentError::invalid_input(std::string(kReceiptNotHere)));
  auto receipt = read_record_text<EtimsReceiptDto>(row->receipt_json);
  if (!receipt) return numbering_storage_error();
  // The stored text dates from the moment of issue, while sending goes on changing the row.
  // Delivery and error are therefore taken from the row.
  receipt->delivery = row->state;
  receipt->error = row->error;
  return std::move(*receipt);
}

}  // namespace tavoro::etims
