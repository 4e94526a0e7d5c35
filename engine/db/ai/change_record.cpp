/*
 * Turns one stored row of ai_changesets into the record a reader is shown. SQL cuts the needed
 * members out of the stored JSON, strict readers turn them into typed values, and the fiscal state
 * of the follow-up documents is replaced by what the books hold at this moment. Listing, replying
 * and inserting all end in the one loader, so they share its checks on ownership, on damage and on
 * who may see money. A refreshed state lives only in the returned record and is not written back
 * to the stored receipt.
 */
#include "db/ai/change_record.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "changes/preview_record.hpp"
#include "changes/receipt_records.hpp"
#include "core/json.hpp"
#include "core/result.hpp"
#include "db/ai/auto_apply_gate.hpp"
#include "db/ai/change_store.hpp"
#include "db/ai/text_within.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// Both views point at string literals in the table below, so they stay valid for the whole run.
struct FiscalStateWord {
  std::string_view read;
  std::string_view shown;
};

// What a person is told of a fiscal state; every other state is still queued.
constexpr std::array<FiscalStateWord, 4> kFiscalStateWords{{
    {"COMPLETED", "signed"},
    {"sent", "signed"},
    {"FAILED", "failed"},
    {"failed", "failed"},
}};

// The match is exact and case sensitive: "sent" gives "signed", while "PENDING" or an unlisted
// spelling such as "SENT" gives "queued".
std::string_view shown_fiscal_state(std::string_view read) {
  const auto word = std::ranges::find(kFiscalStateWords, read, &FiscalStateWord::read);
  return word == kFiscalStateWords.end() ? "queued" : word->shown;
}

// The state the books hold now for the effect's document; an effect of another
// kind, or one the books hold no state for, keeps the state it was stored with.
core::Status refresh_after_effect(BooksContext& books, changes::AiAfterEffect& effect) {
  std::string_view sql;
  if (effect.kind == "invoice") {
    // An invoice may have several sale rows in the outbox, and the highest seq is the latest. With
    // FAILED at seq 4 and COMPLETED at seq 7 the invoice shows as signed.
    sql =
        "SELECT state FROM etims_outbox WHERE invoice_id=? AND kind='sale' ORDER BY seq DESC "
        "LIMIT 1";
  } else if (effect.kind == "stock") {
    sql = "SELECT etims_state AS state FROM stock_moves WHERE id=?";
  } else {
    // Leaving here keeps an empty statement from being run for an effect of another kind.
    return {};
  }
  const SqlValue state = TAVORO_TRY(query_scalar(books.connection, sql, {effect.document_id}));
  // Only a text value replaces the stored state. An invoice that was never queued has none, so it
  // keeps a word such as "awaiting_device" instead of turning into "queued".
  if (const auto* word = std::get_if<std::string>(&state)) {
    effect.state = std::string(shown_fiscal_state(*word));
  }
  return {};
}

// Any nonzero number counts as true. A column that fails to read is passed on as an error, not
// taken as false.
core::Result<bool> row_flag(const RowMap& row, std::string_view column) {
  const std::int64_t value = TAVORO_TRY(row_int(row, column));
  return value != 0;
}

// What a change record shows of the stored change: its request, the preview
// with the kinds and blocks the automatic apply decision weighs, and what it
// undoes.
struct ShownChange {
  changes::AiChangeSave request;
  // Filled only in part: preview, kinds and blocks are set and the other members keep their
  // defaults, so this plan serves for showing and deciding, not for running.
  changes::Plan plan;
  std::vector<std::string> undo_of;
};

// One element that is not text refuses the whole list. An empty array is a valid empty list, but a
// JSON null, which stands for a member absent from the stored text, is refused.
core::Result<std::vector<std::string>> shown_texts(const core::Json& value) {
  if (!value.is_array()) return std::unexpected(core::storage_error());
  std::vector<std::string> texts;
  texts.reserve(value.size());
  for (const core::Json& text : value) {
    if (!text.is_string()) return std::unexpected(core::storage_error());
    texts.push_back(text.get<std::string>());
  }
  return texts;
}

// A stored text whose members are missing or no longer read is damage, not
// anything the caller sent.
core::Result<core::Json> shown_members(const std::optional<std::string>& text, std::size_t count) {
  if (!text) return std::unexpected(core::storage_error());
  core::Json members = core::parse_json(*text);
  // Given several paths, json_extract answers an array with one place per path, holding null where
  // a path finds nothing. The size must therefore equal the number of paths in the query.
  if (!members.is_array() || members.size() != count) {
    return std::unexpected(core::storage_error());
  }
  return members;
}

core::Result<ShownChange> read_shown_change(const RowMap& row) {
  const std::optional<std::string> text = TAVORO_TRY(row_text(row, "shown"));
  // The places follow the order of the paths in the loader's query: request, preview, kinds,
  // blocks, undo_of. A path added or moved there must be matched by the count and the indexes
  // here.
  const core::Json members = TAVORO_TRY(shown_members(text, 5));
  ShownChange shown;
  auto request = changes::read_ai_change_save(members[0]);
  auto preview = changes::read_ai_preview_json(members[1]);
  if (!request || !preview) return std::unexpected(core::storage_error());
  shown.request = std::move(*request);
  shown.plan.preview = std::move(*preview);
  shown.plan.kinds = TAVORO_TRY(shown_texts(members[2]));
  shown.plan.blocks = TAVORO_TRY(shown_texts(members[3]));
  shown.undo_of = TAVORO_TRY(shown_texts(members[4]));
  return shown;
}

struct ShownReceipt {
  changes::AiReceipt public_receipt;
  std::vector<changes::AiAfterEffect> after_effects;
};

// Expects public_receipt first and after_effects second. If the stored receipt lacks one, its
// place holds null and the count is still 2, so it is left to that member's reader to refuse it.
core::Result<ShownReceipt> read_shown_receipt(const std::string& text) {
  const core::Json members = TAVORO_TRY(shown_members(text, 2));
  auto receipt = changes::read_ai_receipt(members[0]);
  auto effects = changes::read_ai_after_effects(members[1]);
  if (!receipt || !effects) return std::unexpected(core::storage_error());
  return ShownReceipt{std::move(*receipt), std::move(*effects)};
}

}  // namespace

bool ai_reader_sees_money(const BooksContext& books) {
  if (!books.session_actor) return true;
  return std::ranges::find(books.session_actor->permissions, "money.view") !=
         books.session_actor->permissions.end();
}

core::Result<changes::AiChangeRecord> load_ai_change_record(BooksContext& books,
                                                            std::string_view change_id,
                                                            std::string_view user_id) {
  TAVORO_TRY(require_text_within(change_id, kAiIdLimit));
  // Only the members a change record shows are taken out of the stored texts:
  // a plan's steps and a receipt's results are many times their size.
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT id,status,preview_hash,created_at,decided_at,decided_by,auto,reviewed,"
      "json_extract(record,'$.request','$.plan.preview','$.plan.kinds','$.plan.blocks',"
      "'$.undo_of') AS shown,json_extract(receipt,'$.public_receipt','$.after_effects') AS "
      "receipt_shown FROM ai_changesets WHERE id=? AND user_id=?",
      {std::string(change_id), std::string(user_id)}));
  // The user is part of the WHERE clause, so an id that belongs to somebody else gets the same
  // answer as an id that does not exist.
  if (!row) return std::unexpected(core::not_found(kChangeNotFound));
  const ShownChange shown = TAVORO_TRY(read_shown_change(*row));
  changes::AiChangeRecord record;
  record.id = TAVORO_TRY(row_string(*row, "id"));
  const std::string_view status = TAVORO_TRY(row_str(*row, "status"));
  record.status = TAVORO_TRY(read_change_status(status));
  // The owner passed in and the person now acting may differ, so the acting one is looked up
  // separately.
  const std::string acting = TAVORO_TRY(acting_change_user(books));
  // Another person's change is only shown; its decision is that person's.
  if (acting == user_id) {
    record.auto_allowed = TAVORO_TRY(change_applies_without_tap(books, shown.plan));
  }
  record.preview_hash = TAVORO_TRY(row_string(*row, "preview_hash"));
  record.created_at = TAVORO_TRY(row_string(*row, "created_at"));
  record.decided_at = TAVORO_TRY(row_text(*row, "decided_at"));
  record.decided_by = TAVORO_TRY(row_text(*row, "decided_by"));
  record.auto_applied = TAVORO_TRY(row_flag(*row, "auto"));
  record.reviewed = TAVORO_TRY(row_flag(*row, "reviewed"));
  // A NULL receipt column makes json_extract answer NULL. That is a change without a receipt, not
  // damage, and leaves the record's receipt and after_effects unset.
  const std::optional<std::string> receipt_text = TAVORO_TRY(row_text(*row, "receipt_shown"));
  if (receipt_text) {
    auto receipt = TAVORO_TRY(read_shown_receipt(*receipt_text));
    // Taken by reference so that the new state lands in the list moved into the record below. An
    // error on one effect fails the whole load.
    for (changes::AiAfterEffect& effect : receipt.after_effects) {
      TAVORO_TRY(refresh_after_effect(books, effect));
    }
    record.after_effects = std::move(receipt.after_effects);
    record.receipt = std::move(receipt.public_receipt);
    // Runs after the receipt has moved into the record and empties only the balances; the entry
    // ids stay for every reader.
    if (!ai_reader_sees_money(books)) record.receipt->balances_after.clear();
  }
  record.request = std::move(shown.request);
  record.preview = std::move(shown.plan.preview);
  record.undo_of = std::move(shown.undo_of);
  return record;
}

core::Result<changes::AiChangeRecord> ai_change_reply(BooksContext& books,
                                                      std::string_view change_id) {
  // The acting user is passed on as the owner, so the loader finds only that person's changes and
  // takes the automatic apply decision for them.
  const std::string user = TAVORO_TRY(acting_change_user(books));
  return load_ai_change_record(books, change_id, user);
}

core::Result<std::vector<changes::AiChangeRecord>> ai_change_list(BooksContext& books,
                                                                  std::uint16_t limit) {
  const std::string user = TAVORO_TRY(acting_change_user(books));
  // Changes created at the same time are ordered by id, which keeps the order stable between
  // calls. The limit is unsigned, so it cannot become a negative LIMIT, which SQLite reads as no
  // limit; 0 gives an empty list.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT id FROM ai_changesets WHERE user_id=? ORDER BY created_at DESC,id DESC LIMIT ?",
      {user, std::int64_t{limit}}));
  std::vector<changes::AiChangeRecord> records;
  records.reserve(rows.size());
  for (const RowMap& row : rows) {
    const std::string_view id = TAVORO_TRY(row_str(row, "id"));
    // Each id goes through the full loader with its own queries, and one row that no longer reads
    // fails the whole list instead of being dropped from it.
    changes::AiChangeRecord record = TAVORO_TRY(load_ai_change_record(books, id, user));
    records.push_back(std::move(record));
  }
  return records;
}

core::Result<changes::AiChangeRecord> insert_ai_change(BooksContext& books,
                                                       const changes::AiChangeSave& request,
                                                       const changes::Plan& plan,
                                                       std::span<const std::string> undo_of) {
  const std::string id = TAVORO_TRY(insert_change_row(books, request, plan, undo_of));
  // Reading the row back means the answer shows what was stored, in the same form as later reads,
  // rather than an echo of the arguments.
  return ai_change_reply(books, id);
}

}  // namespace tavoro::db
