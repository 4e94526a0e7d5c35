// The answer is stated as the invoice's own columns, so a device that lost can
// put back exactly what the winner wrote: the last writer of the row may be
// either device, and only the claim says which answer counts.
#include "db/tax_links/purchase_answer_claim.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kLostBillReason = "Another device answered this supplier invoice first";

// Reads the five answer columns as one JSON object. json_object keeps a NULL column as a JSON
// null, so an unanswered invoice still gives a full object; a missing invoice gives no text and is
// a storage error.
core::Result<core::Json> answer_of(BooksContext& books, std::string_view id) {
  const SqlValue answer = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT json_object('decision',decision,'decidedAt',decided_at,'kraState',kra_state,"
      "'matchedEntryId',matched_entry_id,'matchedBy',matched_by) FROM etims_purchases WHERE id=?",
      {std::string(id)}));
  const auto* text = std::get_if<std::string>(&answer);
  if (text == nullptr) return std::unexpected(core::storage_error());
  core::Json parsed = core::Json::parse(*text, nullptr, false);
  if (!parsed.is_object()) return std::unexpected(core::storage_error());
  return parsed;
}

}  // namespace

// The answer is read before the claim is recorded and then handed back, because
// state_kra_purchase_answer needs it once the answer's write has changed the columns.
core::Result<core::Json> claim_kra_purchase_answer(BooksContext& books, std::string_view id,
                                                   std::string_view action) {
  core::Json before = TAVORO_TRY(answer_of(books, id));
  const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::EtimsPurchase, id));
  TAVORO_TRY(claim_documents(books, {key}, action, {{"purchaseId", id}, {"before", before}}));
  return before;
}

core::Status state_kra_purchase_answer(BooksContext& books, std::string_view id,
                                       std::string_view action, core::Json before) {
  core::Json after = TAVORO_TRY(answer_of(books, id));
  // The bill is found by its link, so the answer's write must have set etims_purchase_id by now;
  // an answer that linked no bill leaves billId null.
  const std::optional<std::string> bill = TAVORO_TRY(query_optional_text(
      books.connection, "SELECT id FROM bills WHERE etims_purchase_id=?", {std::string(id)}));
  core::Json effect{{"purchaseId", id}, {"before", std::move(before)}, {"after", std::move(after)}};
  effect["billId"] = bill ? core::Json(*bill) : core::Json(nullptr);
  return restate_claim_effect(books, action, effect);
}

core::Status void_lost_kra_purchase_bill(BooksContext& books, std::string_view id,
                                         std::string_view claim_id) {
  // Only a bill the claim itself names, as 'bill:' plus its id, is touched, so one linked by
  // another claim stays. The reversal is looked up among entries with source 'conflict', so it
  // must be booked first; a reversal id already set is kept. Finding no such bill is not an error.
  TAVORO_TRY(sql_execute(
      books.connection,
      "UPDATE bills SET status='void',void_reason=?,etims_purchase_id=NULL,reversal_entry_id="
      "COALESCE(reversal_entry_id,(SELECT u.id FROM entries u WHERE u.reverses_id=bills.entry_id "
      "AND u.source='conflict')) WHERE etims_purchase_id=? AND EXISTS(SELECT 1 FROM claim_docs d "
      "WHERE d.claim_id=? AND d.doc='bill:'||bills.id)",
      {std::string(kLostBillReason), std::string(id), std::string(claim_id)}));
  return {};
}

core::Status settle_lost_kra_purchase_answer(BooksContext& books, std::string_view id,
                                             std::string_view claim_id) {
  const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::EtimsPurchase, id));
  // A claim whose effect has no 'after' object yet cannot supply an answer and is passed over.
  const std::optional<std::string> winner = TAVORO_TRY(query_optional_text(
      books.connection,
      "SELECT c.effect_json FROM doc_claims c JOIN claim_docs d ON d.claim_id=c.id WHERE "
      "d.doc=? AND c.id<>? AND c.standing<>'lost' AND json_type(c.effect_json,'$.after')="
      "'object' ORDER BY c.rowid DESC LIMIT 1",
      {key, std::string(claim_id)}));
  const std::optional<std::string> own = TAVORO_TRY(query_optional_text(
      books.connection, "SELECT effect_json FROM doc_claims WHERE id=?", {std::string(claim_id)}));
  if (!winner && !own) return {};
  const std::string effect = winner ? *winner : *own;
  const std::string path = winner ? "$.after" : "$.before";
  // The path is joined to each key, so with a winner ?2||'.decision' is '$.after.decision'. The
  // json_type test leaves the row alone when the effect lacks that object; without it all five
  // columns would be set to NULL.
  TAVORO_TRY(sql_execute(
      books.connection,
      "UPDATE etims_purchases SET decision=json_extract(?1,?2||'.decision'),decided_at="
      "json_extract(?1,?2||'.decidedAt'),kra_state=json_extract(?1,?2||'.kraState'),"
      "matched_entry_id=json_extract(?1,?2||'.matchedEntryId'),matched_by=json_extract(?1,?2||"
      "'.matchedBy') WHERE id=?3 AND json_type(?1,?2)='object'",
      {effect, path, std::string(id)}));
  if (!winner) return {};
  const std::optional<std::string> bill = TAVORO_TRY(
      query_optional_text(books.connection, "SELECT json_extract(?,'$.billId')", {*winner}));
  if (!bill) return {};
  // The link moves only while no bill holds it, so void_lost_kra_purchase_bill has to run first. A
  // bill already linked counts as zero rows changed, and the refusal records below are then left
  // as they are.
  const std::int64_t linked = TAVORO_TRY(sql_execute(
      books.connection,
      "UPDATE bills SET etims_purchase_id=?1 WHERE id=?2 AND etims_purchase_id IS NOT ?1 AND NOT "
      "EXISTS(SELECT 1 FROM bills o WHERE o.etims_purchase_id=?1)",
      {std::string(id), *bill}));
  if (linked == 0) return {};
  // The winner's link was refused here while the lost bill held it.
  const std::string pk = core::Json::array({*bill}).dump();
  // The key is the text of a JSON array, so bill b1 is ["b1"] here and bills:["b1"] in
  // sync_conflicts.
  TAVORO_TRY(
      sql_execute(books.connection, "DELETE FROM sync_rejects WHERE tbl='bills' AND pk=?", {pk}));
  TAVORO_TRY(sql_execute(books.connection,
                         "DELETE FROM sync_conflicts WHERE kind='rejected' AND doc=?",
                         {"bills:" + pk}));
  return {};
}

}  // namespace tavoro::db
