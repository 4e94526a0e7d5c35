// The ruling of this device's pending claims, bound here because undoing a
// lost claim reaches into the domains above device sync.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/write_transaction.hpp"
#include "db/sync/apply/apply.hpp"
#include "db/sync_ops/sync_apply_services.hpp"
#include "db/sync_ops/sync_ops.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> sync_rule_body(BooksContext& books, std::string_view,
                                        std::span<const core::Json>) {
  const SyncRuling ruling = TAVORO_TRY(sync_rule_command(books));
  return sync_ruling_json(ruling);
}

}  // namespace

// A loss undoes what its claim did, which may be what kept a peer's row aside
// (a withdrawal under a step the winner decided): the rows whose cause now
// stands go in at once, not whenever a later set happens to arrive.
core::Result<SyncRuling> sync_rule_command(BooksContext& books) {
  const SyncRuling ruling = TAVORO_TRY(rule_pending_claims(books, claim_undo()));
  if (ruling.lost == 0) return ruling;
  TAVORO_TRY(write_transaction(books, [](BooksContext& inner) -> core::Status {
    TAVORO_TRY(apply_held_changes(inner, sync_apply_services()));
    return {};
  }));
  return ruling;
}

std::span<const BindingTable> sync_ops_bindings() {
  static constexpr MethodBinding kBindings[] = {{"syncRule", sync_rule_body}};
  static const BindingTable kTables[] = {kBindings};
  return kTables;
}

}  // namespace tavoro::db
