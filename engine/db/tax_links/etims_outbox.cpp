#include "db/tax_links/etims_outbox.hpp"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/enum_words.hpp"
#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "core/strict_json.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/sync/sync_clock.hpp"
#include "db/base/sync/sync_state.hpp"
#include "db/tax_links/held_by_claim.hpp"
#include "db/tax_links/tax_links.hpp"

namespace tavoro::db {
namespace {

core::Result<std::int64_t> outbox_scalar_int(const SqlValue& value) {
  if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
  return std::unexpected(core::storage_error());
}

core::Result<double> outbox_scalar_number(const SqlValue& value) {
  if (const auto* number = std::get_if<std::int64_t>(&value)) return static_cast<double>(*number);
  if (const auto* number = std::get_if<double>(&value)) return *number;
  return std::unexpected(core::storage_error());
}

core::Result<std::optional<std::string>> sync_node(BooksContext& books) {
  const std::optional<SyncState> state = TAVORO_TRY(read_sync_state(books));
  if (!state) return std::optional<std::string>();
  return std::optional<std::string>(state->node);
}

// A sale queued by the very write that made its invoice, which has not yet
// left this device: no other device can hold the invoice, and so none can have
// queued it, whenever the space accepts the two together; the sale goes at once
// (a till's sale) without waiting for the space to rule on its claim. The
// outbox drops a change once the space has accepted it. An invoice made by an
// earlier write may reach another device before this claim does, so its sale
// waits.
core::Result<bool> invoice_known_here_alone(BooksContext& books, const EtimsDoc& doc) {
  if (doc.kind != EtimsDocumentKind::Sale) return false;
  const SqlValue unsent = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT 1 FROM sync_clock ki JOIN sync_outbox oi ON oi.hlc=ki.hlc AND oi.tbl=ki.tbl AND "
      "oi.pk=ki.pk JOIN sync_clock kd ON kd.tbl='etims_outbox' AND kd.pk=json_array(?2) AND "
      "kd.col='*' JOIN sync_outbox od ON od.hlc=kd.hlc AND od.tbl=kd.tbl AND od.pk=kd.pk WHERE "
      "ki.tbl='invoices' AND ki.pk=json_array(?1) AND ki.col='*' AND oi.txn=od.txn LIMIT 1",
      {doc.invoice_id, doc.id}));
  return !std::holds_alternative<std::monostate>(unsent);
}

// The last claim on the document that did not lose says which device sends
// it: a sale queued on two devices apart is sent by the one whose claim the
// space took, and a document taken over by the device that took it. With no
// claim (a document queued before claims were kept), the device that wrote the
// row sends it. A signed document is held by nobody: there is nothing to send.
core::Result<EtimsHold> hold_of(BooksContext& books, const EtimsDoc& doc,
                                const std::optional<std::string>& node) {
  if (!node) return EtimsHold::None;
  const std::string key = TAVORO_TRY(etims_doc_claim_key(doc));
  const ClaimHold claim = TAVORO_TRY(claim_hold(books, key, *node));
  const bool open = doc.state != EtimsState::Completed;
  switch (claim) {
    case ClaimHold::Own:
      return EtimsHold::None;
    case ClaimHold::Waiting: {
      if (!open) return EtimsHold::None;
      const bool alone = TAVORO_TRY(invoice_known_here_alone(books, doc));
      return alone ? EtimsHold::None : EtimsHold::Waiting;
    }
    case ClaimHold::Reclaim:
      return open ? EtimsHold::Reclaim : EtimsHold::None;
    case ClaimHold::Elsewhere:
      return EtimsHold::Elsewhere;
    case ClaimHold::Stranded:
      return open ? EtimsHold::Stranded : EtimsHold::Elsewhere;
    case ClaimHold::None:
      break;
  }
  const std::optional<std::string> writer =
      TAVORO_TRY(inserting_node(books, "etims_outbox", doc.id));
  if (!writer || *writer == *node) return EtimsHold::None;
  if (!open || writer->empty()) return EtimsHold::Elsewhere;
  const bool unseen = TAVORO_TRY(node_unseen(books, *writer));
  return unseen ? EtimsHold::Stranded : EtimsHold::Elsewhere;
}

core::Result<EtimsDoc> read_held_doc(BooksContext& books, const RowMap& row,
                                     const std::optional<std::string>& node) {
  EtimsDoc doc = TAVORO_TRY(read_etims_doc_row(row));
  doc.hold = TAVORO_TRY(hold_of(books, doc, node));
  return doc;
}

constexpr std::array<std::string_view, 5> kEtimsHoldWords{"", "waiting", "elsewhere", "stranded",
                                                          "reclaim"};

}  // namespace

std::optional<EtimsState> parse_etims_state(std::string_view word) {
  return core::parse_enum_word<EtimsState>(kEtimsStateWords, word);
}

std::string_view etims_state_name(EtimsState state) {
  return core::enum_word(kEtimsStateWords, state);
}

std::optional<EtimsDocumentKind> parse_etims_doc_kind(std::string_view word) {
  return core::parse_enum_word<EtimsDocumentKind>(kEtimsDocumentKindWords, word);
}

std::string_view serialize_etims_doc_kind(EtimsDocumentKind kind) {
  return core::enum_word(kEtimsDocumentKindWords, kind);
}

core::Result<EtimsDoc> read_etims_doc_row(const RowMap& row) {
  EtimsDoc doc;
  doc.id = TAVORO_TRY(row_str(row, "id"));
  doc.ref = TAVORO_TRY(row_str(row, "ref"));
  const std::string_view kind_word = TAVORO_TRY(row_str(row, "kind"));
  const std::optional<EtimsDocumentKind> kind = parse_etims_doc_kind(kind_word);
  if (!kind) return std::unexpected(core::storage_error());
  doc.kind = *kind;
  doc.invoice_id = TAVORO_TRY(row_str(row, "invoice_id"));
  doc.original_ref = TAVORO_TRY(row_text(row, "original_ref"));
  doc.seq = TAVORO_TRY(row_int(row, "seq"));
  const std::string_view state_word = TAVORO_TRY(row_str(row, "state"));
  const std::optional<EtimsState> state = parse_etims_state(state_word);
  if (!state) return std::unexpected(core::storage_error());
  doc.state = *state;
  const std::string_view payload_text = TAVORO_TRY(row_str(row, "payload_json"));
  auto payload = core::parse_json_refusing_duplicates(payload_text);
  if (!payload) return std::unexpected(core::storage_error());
  doc.payload = std::move(*payload);
  const std::int64_t subtotal = TAVORO_TRY(row_int(row, "subtotal"));
  const std::int64_t tax = TAVORO_TRY(row_int(row, "tax"));
  doc.subtotal = TAVORO_TRY(core::safe_amount(subtotal));
  doc.tax = TAVORO_TRY(core::safe_amount(tax));
  doc.total = TAVORO_TRY(core::add_amounts(doc.subtotal, doc.tax));
  const std::int64_t attempts = TAVORO_TRY(row_int(row, "attempts"));
  if (attempts < 0 || attempts > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(core::storage_error());
  }
  doc.attempts = static_cast<std::uint32_t>(attempts);
  doc.next_attempt_at = TAVORO_TRY(row_text(row, "next_attempt_at"));
  doc.error_code = TAVORO_TRY(row_text(row, "error_code"));
  doc.error = TAVORO_TRY(row_text(row, "error"));
  doc.offline_url = TAVORO_TRY(row_text(row, "offline_url"));
  const std::optional<std::string> signed_text = TAVORO_TRY(row_text(row, "signed_json"));
  if (signed_text) doc.signed_data = TAVORO_TRY(read_etims_signed(*signed_text));
  doc.created_at = TAVORO_TRY(row_str(row, "created_at"));
  doc.updated_at = TAVORO_TRY(row_str(row, "updated_at"));
  return doc;
}

core::Json serialize_etims_doc(const EtimsDoc& doc) {
  core::Json json = core::Json::object();
  json["id"] = doc.id;
  json["ref"] = doc.ref;
  json["kind"] = serialize_etims_doc_kind(doc.kind);
  json["invoiceId"] = doc.invoice_id;
  json["originalRef"] = core::optional_json(doc.original_ref);
  json["seq"] = doc.seq;
  json["state"] = etims_state_name(doc.state);
  json["payload"] = doc.payload;
  json["subtotal"] = doc.subtotal;
  json["tax"] = doc.tax;
  json["total"] = doc.total;
  json["attempts"] = doc.attempts;
  json["nextAttemptAt"] = core::optional_json(doc.next_attempt_at);
  json["errorCode"] = core::optional_json(doc.error_code);
  json["error"] = core::optional_json(doc.error);
  json["offlineUrl"] = core::optional_json(doc.offline_url);
  json["signed"] = serialize_etims_signed(doc.signed_data);
  json["createdAt"] = doc.created_at;
  json["updatedAt"] = doc.updated_at;
  json["kraHold"] = doc.hold == EtimsHold::None
                        ? core::Json(nullptr)
                        : core::Json(core::enum_word(kEtimsHoldWords, doc.hold));
  return json;
}

core::Result<std::string> etims_sale_claim_key(std::string_view invoice_id) {
  return claim_doc_by_kind(ClaimKind::EtimsDoc, "sale@" + std::string(invoice_id));
}

core::Result<std::string> etims_doc_claim_key(const EtimsDoc& doc) {
  if (doc.kind == EtimsDocumentKind::Sale) return etims_sale_claim_key(doc.invoice_id);
  return claim_doc_by_kind(ClaimKind::EtimsDoc, doc.id);
}

core::Result<EtimsDoc> get_etims_doc(BooksContext& books, std::string_view id) {
  const std::optional<std::string> node = TAVORO_TRY(sync_node(books));
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT * FROM etims_outbox WHERE id=?1", {std::string(id)}));
  if (!row) return std::unexpected(core::invalid_input(kEtimsDocNotFound));
  return read_held_doc(books, *row, node);
}

core::Result<std::vector<EtimsDoc>> list_etims_outbox(BooksContext& books,
                                                      const std::optional<std::string>& invoice_id,
                                                      bool open_only) {
  std::vector<RowMap> rows;
  const auto add = [&rows](RowMap&& row) -> core::Result<RowFlow> {
    rows.push_back(std::move(row));
    return RowFlow::Continue;
  };
  // The open states are named rather than the closed ones excluded, and the
  // order is kept off the seq index, so that the signing side's scan walks the
  // (state, seq) index over a few open rows instead of the whole queue. The
  // whole list is in the order every device gives it (a queue position is
  // this device's own), by when each document was queued.
  const std::string sql =
      std::string("SELECT *") +
      (open_only ? " FROM etims_outbox WHERE (?1 IS NULL OR invoice_id=?1) AND "
                   "state IN ('pending_etims','PENDING','SUBMITTED') ORDER BY +seq"
                 : " FROM etims_outbox WHERE (?1 IS NULL OR invoice_id=?1) ORDER BY "
                   "created_at,id");
  TAVORO_TRY(query_each_row(books.connection, sql, {sql_optional_text(invoice_id)}, add));
  // Each hold reads the claims, so the rows are all read first.
  const std::optional<std::string> node = TAVORO_TRY(sync_node(books));
  std::vector<EtimsDoc> docs;
  docs.reserve(rows.size());
  for (const RowMap& row : rows) {
    EtimsDoc doc = TAVORO_TRY(read_held_doc(books, row, node));
    docs.push_back(std::move(doc));
  }
  return docs;
}

core::Status withdraw_lost_etims_sale(BooksContext& books, std::string_view invoice_id,
                                      std::string_view claim_id) {
  // Queued by the claim: the row's insert is one of the claim's own changes,
  // still in the outbox as the claim was never accepted. Only a document KRA
  // never took is given up: one handed to KRA stays, and the person sees both.
  const std::optional<std::string> id = TAVORO_TRY(query_optional_text(
      books.connection,
      "SELECT o.id FROM etims_outbox o WHERE o.invoice_id=?1 AND o.kind='sale' AND "
      "o.state IN ('pending_etims','FAILED') AND EXISTS(SELECT 1 FROM sync_clock k JOIN "
      "sync_outbox q ON "
      "q.hlc=k.hlc AND q.tbl=k.tbl AND q.pk=k.pk WHERE k.tbl='etims_outbox' AND "
      "k.pk=json_array(o.id) AND k.col='*' AND q.txn=(SELECT txn FROM doc_claims WHERE id=?2))",
      {std::string(invoice_id), std::string(claim_id)}));
  if (!id) return {};
  const std::string now = TAVORO_TRY(clock_now_text(books));
  // Only a document KRA rejected can be removed: it is marked so first.
  TAVORO_TRY(sql_execute(
      books.connection, "UPDATE etims_outbox SET state='FAILED',error=?,updated_at=? WHERE id=?",
      {std::string("Another device queued this invoice for KRA first"), now, *id}));
  TAVORO_TRY(
      sql_execute(books.connection, "DELETE FROM etims_station_claims WHERE doc_id=?", {*id}));
  TAVORO_TRY(sql_execute(books.connection, "DELETE FROM etims_outbox WHERE id=?", {*id}));
  return {};
}

core::Result<std::int64_t> next_etims_sequence(BooksContext& books) {
  TAVORO_TRY(sql_execute(books.connection, "INSERT INTO etims_sequence DEFAULT VALUES"));
  const SqlValue inserted =
      TAVORO_TRY(query_scalar(books.connection, "SELECT last_insert_rowid()"));
  const std::int64_t seq = TAVORO_TRY(outbox_scalar_int(inserted));
  TAVORO_TRY(sql_execute(books.connection, "DELETE FROM etims_sequence WHERE id<?", {seq}));
  return seq;
}

core::Result<EtimsOutboxSummary> etims_outbox_summary(BooksContext& books) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT COUNT(*) AS total,"
      "COALESCE(SUM(state IN ('pending_etims','PENDING','SUBMITTED') AND error_code IS NULL),0) "
      "AS waiting,"
      "COALESCE(SUM(state='FAILED' OR (state<>'COMPLETED' AND error_code IS NOT NULL)),0) AS "
      "failed,"
      "MIN(CASE WHEN state IN ('pending_etims','PENDING','SUBMITTED') AND error_code IS NULL "
      "THEN created_at END) AS oldest FROM etims_outbox"));
  if (!row) return std::unexpected(core::storage_error());
  EtimsOutboxSummary summary;
  summary.total = TAVORO_TRY(row_int(*row, "total"));
  summary.waiting = TAVORO_TRY(row_int(*row, "waiting"));
  summary.failed = TAVORO_TRY(row_int(*row, "failed"));
  summary.oldest_waiting = TAVORO_TRY(row_text(*row, "oldest"));
  return summary;
}

core::Result<std::int64_t> etims_signed_sale_count(BooksContext& books) {
  const SqlValue count = TAVORO_TRY(
      query_scalar(books.connection,
                   "SELECT COUNT(*) FROM etims_outbox WHERE kind='sale' AND state='COMPLETED'"));
  return outbox_scalar_int(count);
}

core::Result<double> etims_outbox_credited_quantity(BooksContext& books,
                                                    std::string_view invoice_id,
                                                    std::string_view item_id, bool booked_only,
                                                    std::optional<std::string_view> leave_out) {
  const SqlValue left_out = leave_out ? SqlValue(std::string(*leave_out)) : SqlValue();
  const SqlValue sum = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT COALESCE(SUM(CASE WHEN l.type='object' AND json_type(l.value,'$.quantity') IN "
      "('integer','real') AND json_extract(l.value,'$.quantity')>0 THEN "
      "json_extract(l.value,'$.quantity') ELSE 0 END),0) FROM etims_outbox d,"
      "json_each(d.payload_json,'$.lines') l WHERE d.invoice_id=?1 AND d.kind='credit_note' AND "
      "(CASE WHEN l.type='object' THEN json_extract(l.value,'$.itemId') END)=?2 AND "
      "(CASE WHEN ?3 THEN d.state='COMPLETED' AND COALESCE(d.error_code,'')<>?4 "
      "ELSE d.state<>'FAILED' END) AND (?5 IS NULL OR d.id<>?5)",
      {std::string(invoice_id), std::string(item_id), std::int64_t{booked_only ? 1 : 0},
       std::string("unposted"), left_out}));
  return outbox_scalar_number(sum);
}

}  // namespace tavoro::db
