// An asset leaving the register (sold or written off) or moving to another
// branch: one journal entry and the events that bring its balances to zero,
// or carry them from the old branch to the new one, from the day given.
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/assets/asset_rules.hpp"
#include "db/assets/assets.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/lock_in_force.hpp"

namespace tavoro::core {

// The strings are the JSON keys a caller sends, so changing one changes the request format. Only
// writeOff is marked as optional in presence.
constexpr auto record_fields(RecordTag<db::AssetDisposal>) {
  using D = db::AssetDisposal;
  return fields(member<&D::asset_id, as_identifier>("assetId"), member<&D::date, as_date>("date"),
                member<&D::proceeds, as_amount>("proceeds"),
                member<&D::proceeds_account, as_text>("proceedsAccount"),
                member<&D::write_off, as_bool>("writeOff", Presence::Optional),
                member<&D::note, as_text>("note"));
}

constexpr auto record_fields(RecordTag<db::AssetTransfer>) {
  using T = db::AssetTransfer;
  return fields(member<&T::asset_id, as_identifier>("assetId"), member<&T::date, as_date>("date"),
                member<&T::branch, as_text>("branch"), member<&T::note, as_text>("note"));
}

}  // namespace tavoro::core

namespace tavoro::db {
namespace {

// Claims two documents, the asset's own and the one for the whole register. Both movements call
// this before reading the asset's row, so the balances they post are read after the claim. Moving
// the claim below that read would let figures be taken before it.
core::Status claim_asset_move(BooksContext& books, std::string_view asset_id,
                              std::string_view action) {
  const std::string asset_key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Asset, asset_id));
  const std::string register_key = TAVORO_TRY(register_document_key());
  return claim_documents(books, {asset_key, register_key}, action,
                         core::Json{{"id", std::string(asset_id)}});
}

core::Result<core::Json> dispose_asset_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  const AssetDisposal disposal =
      TAVORO_TRY(core::read_checked_record<AssetDisposal>(argument_at(args, 0)));
  const JournalEntry entry = TAVORO_TRY(dispose_asset(books, disposal));
  return serialize_entry(entry);
}

core::Result<core::Json> transfer_asset_body(BooksContext& books, std::string_view,
                                             std::span<const core::Json> args) {
  const AssetTransfer transfer =
      TAVORO_TRY(core::read_checked_record<AssetTransfer>(argument_at(args, 0)));
  const JournalEntry entry = TAVORO_TRY(transfer_asset(books, transfer));
  return serialize_entry(entry);
}

}  // namespace

// The entry is built inside the transaction and kept in posted. A failed check leaves through
// TAVORO_TRY before the final dereference, so posted is filled by the time it is moved out.
core::Result<JournalEntry> dispose_asset(BooksContext& books, const AssetDisposal& d) {
  TAVORO_TRY(check_asset_note(d.note, "Add a disposal note"));
  std::optional<JournalEntry> posted;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    TAVORO_TRY(check_lock_date(inner, d.date));
    // Zero proceeds without the write-off flag is accepted and recorded as a disposal; the flag
    // with any proceeds is refused.
    if (d.proceeds < 0 || (d.proceeds > 0 && d.write_off)) {
      return refuse_asset("Check the disposal proceeds");
    }
    TAVORO_TRY(claim_asset_move(inner, d.asset_id, "asset_disposal"));
    // Balances are read at the given date, so a movement dated after it would have been worked out
    // from balances this one removes. The guard therefore comes before the read.
    TAVORO_TRY(later_asset_movements_guard(inner, d.asset_id, d.date));
    const AssetRow row = TAVORO_TRY(asset_row_at(inner, d.asset_id, d.date));
    if (row.status != AssetStatus::Active) {
      return refuse_asset("This asset has already been disposed");
    }
    const AssetClass& policy = row.asset.policy;
    // Proceeds posted to the cost or accumulated account would leave a balance on an account this
    // entry must clear for the asset. With zero proceeds the account is not looked at.
    if (d.proceeds > 0 && d.proceeds_account &&
        (d.proceeds_account == policy.cost_account ||
         d.proceeds_account == policy.accumulated_account)) {
      return refuse_asset(
          "Choose a proceeds account separate from asset cost and accumulated depreciation");
    }
    if (d.proceeds > 0 && !d.proceeds_account) return refuse_asset("Choose the proceeds account");
    // Positive is a loss, negative a gain. Carrying 100 with proceeds of 150 gives -50, and the
    // lines add up: -1000 + 900 - 50 + 150 = 0. The subtraction is done in the wider type, and
    // safe_amount refuses a result out of range.
    const core::Amount result =
        TAVORO_TRY(core::safe_amount(core::Wide{row.carrying_amount} - d.proceeds));
    std::vector<AssetPostingLine> lines{
        {policy.cost_account, row.branch, -row.cost},
        {policy.accumulated_account, row.branch, row.accumulated_depreciation},
        {policy.gain_loss_account, row.branch, result},
    };
    if (d.proceeds > 0) lines.push_back({*d.proceeds_account, row.branch, d.proceeds});
    posted = TAVORO_TRY(post_asset_entry(inner, d.date, d.note, core::EntrySource::Manual, lines));
    // The ledger line for accumulated depreciation is positive, but the event's is negative:
    // events hold depreciation as a positive figure, so both deltas are negated to reach zero.
    TAVORO_TRY(insert_asset_event(inner, d.asset_id, posted->meta.id,
                                  d.write_off ? "write_off" : "disposal", row.branch, -row.cost,
                                  -row.accumulated_depreciation));
    return {};
  }));
  return std::move(*posted);
}

core::Result<JournalEntry> transfer_asset(BooksContext& books, const AssetTransfer& t) {
  TAVORO_TRY(check_asset_note(t.note, "Add a transfer note"));
  if (t.branch && t.branch->size() > kMostAssetTextBytes) return refuse_asset(core::kTextTooLong);
  std::optional<JournalEntry> posted;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    TAVORO_TRY(check_lock_date(inner, t.date));
    TAVORO_TRY(claim_asset_move(inner, t.asset_id, "asset_transfer"));
    TAVORO_TRY(later_asset_movements_guard(inner, t.asset_id, t.date));
    const AssetRow row = TAVORO_TRY(asset_row_at(inner, t.asset_id, t.date));
    // The target branch is optional, so an asset can be moved to no branch at all; one that
    // already has none is refused, as two empty values compare equal.
    if (row.status != AssetStatus::Active || row.branch == t.branch) {
      return refuse_asset("Choose an active asset and a different branch");
    }
    const AssetClass& policy = row.asset.policy;
    // Each account gets its balance taken out of one branch and put into the other, so its total
    // does not change and no gain or loss arises.
    const AssetPostingLine lines[] = {
        {policy.cost_account, row.branch, -row.cost},
        {policy.cost_account, t.branch, row.cost},
        {policy.accumulated_account, row.branch, row.accumulated_depreciation},
        {policy.accumulated_account, t.branch, -row.accumulated_depreciation},
    };
    posted =
        TAVORO_TRY(post_asset_entry(inner, t.date, t.note, core::EntrySource::Transfer, lines));
    // Both events carry the same entry id. Together they net to zero for the asset, while each
    // branch sees only its own side.
    TAVORO_TRY(insert_asset_event(inner, t.asset_id, posted->meta.id, "transfer_out", row.branch,
                                  -row.cost, -row.accumulated_depreciation));
    TAVORO_TRY(insert_asset_event(inner, t.asset_id, posted->meta.id, "transfer_in", t.branch,
                                  row.cost, row.accumulated_depreciation));
    return {};
  }));
  return std::move(*posted);
}

BindingTable asset_movement_bindings() {
  // Static storage keeps the array alive after the function returns.
  static constexpr MethodBinding kBindings[] = {
      {"disposeAsset", dispose_asset_body},
      {"transferAsset", transfer_asset_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
