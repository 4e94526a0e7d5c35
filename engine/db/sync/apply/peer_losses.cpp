// A claim's loss travels from the device that made the claim: that device
// alone rules its own claims, from the order the relay gave its sets. So a
// peer's loss is taken only of a claim the peer made, and this device's own
// claims lose only as this device rules them, whatever a peer says.
#include "core/hlc.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/sync_state.hpp"
#include "db/sync/apply/apply.hpp"

namespace tavoro::db {

core::Result<std::optional<std::string>> check_peer_loss(BooksContext& ctx, const SyncOp& change) {
  const auto* claim_id = std::get_if<std::string>(&change.pk.front());
  if (claim_id == nullptr) return std::optional<std::string>("an unreadable claim loss");
  const std::optional<RowMap> held = TAVORO_TRY(
      query_first_row(ctx.connection, "SELECT 1 FROM claim_losses WHERE claim_id=?", {*claim_id}));
  if (held) return std::optional<std::string>();
  const std::optional<RowMap> claim = TAVORO_TRY(
      query_first_row(ctx.connection, "SELECT node FROM doc_claims WHERE id=?", {*claim_id}));
  if (!claim) return std::optional<std::string>("a loss of a claim these books do not hold");
  const std::string maker = TAVORO_TRY(row_string(*claim, "node"));
  const std::optional<SyncState> state = TAVORO_TRY(read_sync_state(ctx));
  if (state && maker == state->node)
    return std::optional<std::string>("a loss of a claim this device made and rules itself");
  const std::optional<core::SyncClock> stamp = core::parse_hlc(change.hlc);
  if (!stamp || stamp->node != maker)
    return std::optional<std::string>("a loss of a claim its writer did not make");
  return std::optional<std::string>();
}

}  // namespace tavoro::db
