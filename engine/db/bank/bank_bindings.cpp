#include "db/bank/bank.hpp"
#include "db/bank/chain/recon_chain_check.hpp"
#include "db/bank/lines/line_commands.hpp"
#include "db/bank/matching/match_groups.hpp"
#include "db/bank/matching/suggestions.hpp"
#include "db/bank/matching/transfers.hpp"
#include "db/bank/posting/post_lines.hpp"
#include "db/bank/reconciliation/reconciliation.hpp"
#include "db/bank/settings/recon_settings.hpp"
#include "db/bank/statements/import_statement.hpp"
#include "db/bank/statements/statement_store.hpp"
#include "db/bank/unmatch/unmatch_commands.hpp"

namespace tavoro::db {

std::span<const BindingTable> bank_bindings() {
  static const BindingTable kTables[] = {
      // Statements and their lines.
      statement_bindings(),
      statement_import_bindings(),
      statement_line_bindings(),
      // Posting, matching, transfers and the reconciliation settings.
      posting_bindings(),
      match_group_bindings(),
      transfer_bindings(),
      suggestion_bindings(),
      recon_settings_bindings(),
      // The event chain and its check.
      recon_chain_bindings(),
      // Unmatching.
      unmatch_bindings(),
      // Reconciliations: saving, ticking, differences, reading.
      reconciliation_bindings(),
      sign_off_bindings(),
  };
  return kTables;
}

}  // namespace tavoro::db
