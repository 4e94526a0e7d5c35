#include "db/ai/change_record.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "changes/receipt_records.hpp"
#include "core/result.hpp"
#include "db/ai/auto_apply_gate.hpp"
#include "db/ai/change_store.hpp"
#include "db/ai/text_within.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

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

std::string_view shown_fiscal_state(std::string_view read) {
  const auto word = std::ranges::find(kFiscalStateWords, read, &FiscalStateWord::read);
  return word == kFiscalStateWords.end() ? "queued" : word->shown;
}

// The state the books hold now for the effect's document; an effect of another
// kind, or one the books hold no state for, keeps the state it was stored with.
core::Status refresh_after_effect(BooksContext& books, changes::AiAfterEffect& effect) {
  std::string_view sql;
  if (effect.kind == "invoice") {
    sql =
        "SELECT state FROM etims_outbox WHERE invoice_id=? AND kind='sale' ORDER BY seq DESC "
        "LIMIT 1";
  } else if (effect.kind == "stock") {
    sql = "SELECT etims_state AS state FROM stock_moves WHERE id=?";
  } else {
    return {};
  }
  const SqlValue state = TAVORO_TRY(query_scalar(books.connection, sql, {effect.document_id}));
  if (const auto* word = std::get_if<std::string>(&state)) {
    effect.state = std::string(shown_fiscal_state(*word));
  }
  return {};
}

core::Result<bool> row_flag(const RowMap& row, std::string_view column) {
  const std::int64_t value = TAVORO_TRY(row_int(row, column));
  return value != 0;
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
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection, "SELECT * FROM ai_changesets WHERE id=? AND user_id=?",
                      {std::string(change_id), std::string(user_id)}));
  if (!row) return std::unexpected(core::not_found(kChangeNotFound));
  changes::StoredChange stored = TAVORO_TRY(load_stored_change(books, change_id, user_id));
  changes::AiChangeRecord record;
  record.id = TAVORO_TRY(row_string(*row, "id"));
  const std::string_view status = TAVORO_TRY(row_str(*row, "status"));
  record.status = TAVORO_TRY(read_change_status(status));
  const std::string acting = TAVORO_TRY(acting_change_user(books));
  // Another person's change is only shown; its decision is that person's.
  if (acting == user_id) {
    record.auto_allowed = TAVORO_TRY(change_applies_without_tap(books, stored.plan));
  }
  record.preview_hash = TAVORO_TRY(row_string(*row, "preview_hash"));
  record.created_at = TAVORO_TRY(row_string(*row, "created_at"));
  record.decided_at = TAVORO_TRY(row_text(*row, "decided_at"));
  record.decided_by = TAVORO_TRY(row_text(*row, "decided_by"));
  record.auto_applied = TAVORO_TRY(row_flag(*row, "auto"));
  record.reviewed = TAVORO_TRY(row_flag(*row, "reviewed"));
  const std::optional<std::string> receipt_text = TAVORO_TRY(row_text(*row, "receipt"));
  if (receipt_text) {
    auto applied = changes::read_applied(*receipt_text);
    if (!applied) return std::unexpected(core::storage_error());
    for (changes::AiAfterEffect& effect : applied->after_effects) {
      TAVORO_TRY(refresh_after_effect(books, effect));
    }
    record.after_effects = std::move(applied->after_effects);
    record.receipt = std::move(applied->public_receipt);
    if (!ai_reader_sees_money(books)) record.receipt->balances_after.clear();
  }
  record.request = std::move(stored.request);
  record.preview = std::move(stored.plan.preview);
  record.undo_of = std::move(stored.undo_of);
  return record;
}

core::Result<changes::AiChangeRecord> ai_change_reply(BooksContext& books,
                                                      std::string_view change_id) {
  const std::string user = TAVORO_TRY(acting_change_user(books));
  return load_ai_change_record(books, change_id, user);
}

core::Result<changes::AiChangeRecord> insert_ai_change(BooksContext& books,
                                                       const changes::AiChangeSave& request,
                                                       const changes::Plan& plan,
                                                       std::span<const std::string> undo_of) {
  const std::string id = TAVORO_TRY(insert_change_row(books, request, plan, undo_of));
  return ai_change_reply(books, id);
}

}  // namespace tavoro::db
