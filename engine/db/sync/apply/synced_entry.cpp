// A journal entry made on another device is never copied row for row: each
// device keeps its own hash chain over its entries, so the entry is posted again
// here with its id, content, lines, claim, creation time and author, and takes
// this device's next sequence number and a hash chained to this device's last
// entry. Every failure here fails the whole set: a journal missing one entry of
// another device would silently disagree with it.
#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/identifier.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/store.hpp"
#include "db/sync/apply/apply.hpp"

namespace tavoro::db {
namespace {

core::EngineError invalid_entry() {
  return core::invalid_input("Invalid journal entry");
}

const SyncValue* entry_column(const SyncOp& change, std::string_view name) {
  if (!change.cols) return nullptr;
  for (const auto& [column, value] : *change.cols) {
    if (column == name) return &value;
  }
  return nullptr;
}

core::Json value_or_null(const SyncOp& change, std::string_view name) {
  const SyncValue* value = entry_column(change, name);
  return value == nullptr ? core::Json(nullptr) : sync_value_json(*value);
}

// A required text column: missing is "Invalid journal entry", another kind a
// storage error.
core::Result<std::string> entry_required_text(const SyncOp& change, std::string_view name) {
  const SyncValue* value = entry_column(change, name);
  if (value == nullptr) return std::unexpected(invalid_entry());
  const auto* text = std::get_if<std::string>(value);
  if (text == nullptr) return std::unexpected(core::storage_error());
  return *text;
}

core::Result<std::optional<std::string>> entry_optional_text(const SyncOp& change,
                                                             std::string_view name) {
  const SyncValue* value = entry_column(change, name);
  if (value == nullptr || std::holds_alternative<std::monostate>(*value)) return std::nullopt;
  const auto* text = std::get_if<std::string>(value);
  if (text == nullptr) return std::unexpected(core::storage_error());
  return *text;
}

// The line's number, or none when it is not a whole number (such lines sort first).
std::optional<std::int64_t> line_number(const SyncOp& line) {
  if (line.pk.size() < 2) return std::nullopt;
  if (const auto* number = std::get_if<std::int64_t>(&line.pk[1])) return *number;
  return std::nullopt;
}

core::Json entry_object(const SyncOp& entry, std::span<const SyncOp* const> lines) {
  core::Json object = core::Json::object();
  object["date"] = value_or_null(entry, "date");
  object["memo"] = value_or_null(entry, "memo");
  object["source"] = value_or_null(entry, "source");
  object["sourceRef"] = value_or_null(entry, "source_ref");
  object["reversesId"] = value_or_null(entry, "reverses_id");
  core::Json items = core::Json::array();
  for (const SyncOp* line : lines) {
    core::Json item = core::Json::object();
    item["accountId"] = value_or_null(*line, "account_id");
    item["amount"] = value_or_null(*line, "amount");
    item["memo"] = value_or_null(*line, "memo");
    item["contactId"] = value_or_null(*line, "contact_id");
    core::Json dims = core::Json::object();
    dims["branch"] = value_or_null(*line, "branch_id");
    dims["department"] = value_or_null(*line, "department_id");
    dims["project"] = value_or_null(*line, "project_id");
    item["dims"] = std::move(dims);
    items.push_back(std::move(item));
  }
  object["lines"] = std::move(items);
  return object;
}

core::Result<bool> claim_is_lost(BooksContext& ctx, const std::set<std::string>& lost_claims,
                                 const std::string& claim_id) {
  if (lost_claims.contains(claim_id)) return true;
  const std::optional<RowMap> lost = TAVORO_TRY(
      query_first_row(ctx.connection, "SELECT 1 FROM claim_losses WHERE claim_id=?", {claim_id}));
  return lost.has_value();
}

// The entry's lines in their order.
std::vector<const SyncOp*> ordered_lines(std::span<const SyncOp* const> lines) {
  std::vector<const SyncOp*> ordered(lines.begin(), lines.end());
  std::stable_sort(ordered.begin(), ordered.end(), [](const SyncOp* a, const SyncOp* b) {
    const auto left = line_number(*a);
    const auto right = line_number(*b);
    if (!left || !right) return !left && right.has_value();
    return *left < *right;
  });
  return ordered;
}

core::Result<core::JournalDraft> whole_entry_draft(const SyncOp& entry,
                                                   std::span<const SyncOp* const> lines) {
  if (lines.size() < 2)
    return std::unexpected(core::invalid_input("A journal entry arrived without its lines"));
  if (!entry.cols) return std::unexpected(invalid_entry());
  auto draft = read_checked_entry_draft_arg(entry_object(entry, ordered_lines(lines)));
  if (!draft) return std::unexpected(invalid_entry());
  return std::move(*draft);
}

}  // namespace

core::Status check_whole_synced_entry(const SyncOp& entry, std::span<const SyncOp* const> lines) {
  const core::JournalDraft draft = TAVORO_TRY(whole_entry_draft(entry, lines));
  core::Amount sum = 0;
  for (const core::JournalLine& line : draft.lines) {
    const core::Result<core::Amount> added = core::add_amounts(sum, line.amount);
    if (!added) return std::unexpected(invalid_entry());
    sum = *added;
  }
  if (sum != 0) return std::unexpected(invalid_entry());
  return {};
}

core::Result<bool> post_synced_entry(BooksContext& ctx, const SyncApplyServices& services,
                                     const SyncOp& entry, std::span<const SyncOp* const> lines,
                                     const std::set<std::string>& lost_claims) {
  const auto* id = entry.pk.empty() ? nullptr : std::get_if<std::string>(&entry.pk.front());
  if (id == nullptr) return std::unexpected(core::storage_error());
  if (entry.op != 'i') return false;
  const std::optional<RowMap> present =
      TAVORO_TRY(query_first_row(ctx.connection, "SELECT 1 FROM entries WHERE id=?", {*id}));
  if (present) return false;
  auto draft = whole_entry_draft(entry, lines);
  if (!draft) return std::unexpected(draft.error());

  if (!services.posting_context || !services.chain_head || !services.insert_entry)
    return std::unexpected(core::storage_error());
  if (!services.check_local_posting) return std::unexpected(core::storage_error());
  // An entry whose claim lost travels with the conflict reversal that takes it
  // back (dated like it) and the loss itself: the pair moves no balance, and
  // refusing it would fail the set on every attempt on the very device whose
  // lock made the claim lose.
  const std::optional<std::string> claim = TAVORO_TRY(entry_optional_text(entry, "claim_id"));
  bool undone = false;
  if (claim) undone = TAVORO_TRY(claim_is_lost(ctx, lost_claims, *claim));
  const core::PostingContext posting = TAVORO_TRY(services.posting_context(ctx));
  TAVORO_TRY(core::check_journal_entry(*draft, posting));
  TAVORO_TRY(services.check_local_posting(ctx, *draft, !undone));
  const SyncChainHead head = TAVORO_TRY(services.chain_head(ctx));

  const std::string claim_id = TAVORO_TRY(entry_required_text(entry, "claim_id"));
  TAVORO_TRY(core::check_identifier(claim_id));
  const std::string created_at = TAVORO_TRY(entry_required_text(entry, "created_at"));
  if (!rfc3339_ms(created_at))
    return std::unexpected(core::invalid_input("Invalid journal timestamp"));
  TAVORO_TRY(core::check_identifier(*id));
  if (head.seq == std::numeric_limits<std::uint32_t>::max())
    return std::unexpected(core::storage_error());

  core::SealMetadata meta;
  meta.id = *id;
  meta.seq = head.seq + 1;
  meta.prev_hash = head.hash;
  meta.claim_id = claim_id;
  meta.created_at = created_at;
  meta.created_by_id = TAVORO_TRY(entry_optional_text(entry, "created_by_id"));
  meta.created_by_name = TAVORO_TRY(entry_optional_text(entry, "created_by_name"));
  const core::SealedEntry sealed =
      TAVORO_TRY(core::check_journal_seal(std::move(*draft), std::move(meta)));
  TAVORO_TRY(services.insert_entry(ctx, sealed));
  return true;
}

}  // namespace tavoro::db
