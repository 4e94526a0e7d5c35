#include "db/bank/bank.hpp"
#include "db/bank/matching/match_groups.hpp"
#include "db/bank/matching/suggestions.hpp"
#include "db/bank/matching/transfers.hpp"
#include "db/bank/posting/post_lines.hpp"
#include "db/bank/settings/recon_settings.hpp"

namespace tavoro::db {

std::span<const BindingTable> bank_bindings() {
  static const BindingTable kTables[] = {
      // Posting, matching, transfers and the reconciliation settings.
      posting_bindings(),    match_group_bindings(),    transfer_bindings(),
      suggestion_bindings(), recon_settings_bindings(),
  };
  return kTables;
}

}  // namespace tavoro::db
