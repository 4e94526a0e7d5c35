// The ruling of this device's pending claims, bound here because undoing a
// lost claim reaches into the domains above device sync.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/sync_ops/sync_ops.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> sync_rule_body(BooksContext& books, std::string_view,
                                        std::span<const core::Json>) {
  const SyncRuling ruling = TAVORO_TRY(sync_rule_command(books));
  return sync_ruling_json(ruling);
}

}  // namespace

core::Result<SyncRuling> sync_rule_command(BooksContext& books) {
  return rule_pending_claims(books, claim_undo());
}

std::span<const BindingTable> sync_ops_bindings() {
  static constexpr MethodBinding kBindings[] = {{"syncRule", sync_rule_body}};
  static const BindingTable kTables[] = {kBindings};
  return kTables;
}

}  // namespace tavoro::db
