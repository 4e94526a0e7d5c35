#include "db/bank/bank.hpp"

#include "core/result.hpp"
#include "db/bank/chain/recon_chain_check.hpp"
#include "db/bank/lines/line_commands.hpp"
#include "db/bank/matching/bill_matches.hpp"
#include "db/bank/matching/invoice_matches.hpp"
#include "db/bank/matching/match_groups.hpp"
#include "db/bank/matching/suggestions.hpp"
#include "db/bank/matching/transfers.hpp"
#include "db/bank/posting/post_lines.hpp"
#include "db/bank/reconciliation/reconciliation.hpp"
#include "db/bank/settings/recon_settings.hpp"
#include "db/bank/statements/import_statement.hpp"
#include "db/bank/statements/statement_store.hpp"
#include "db/bank/unmatch/unmatch_commands.hpp"
#include "db/bank_links/bank_links.hpp"
#include "db/payroll/payments/payroll_settlement.hpp"

namespace tavoro::db {
namespace {

// A signed reconciliation has changed when reading it finds its live view moved
// away from what was signed; a locked one never has.
class BankSignedReconciliationCheck final : public SignedReconciliationCheck {
 public:
  core::Result<bool> changed_since_sign_off(BooksContext& books,
                                            std::string_view reconciliation_id) const override {
    const Reconciliation record = TAVORO_TRY(get_reconciliation(books, reconciliation_id));
    return record.changed_since_sign_off;
  }
};

// A payroll settlement paid from a statement line links the line to its entry
// as linkStatementLine does.
class BankPayrollStatementLink final : public PayrollStatementLink {
 public:
  core::Status link(BooksContext& books, std::string_view line_id,
                    std::string_view entry_id) const override {
    return link_statement_line(books, line_id, entry_id);
  }
};

}  // namespace

std::span<const BindingTable> bank_bindings() {
  // The books' close checklist asks this of reconciliations through bank_links;
  // it is installed here, where every call the engine serves is gathered.
  static const BankSignedReconciliationCheck kSignedCheck;
  install_signed_reconciliation_check(kSignedCheck);
  static const BankPayrollStatementLink kPayrollLink;
  install_payroll_statement_link(kPayrollLink);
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
      // Settling lines against invoices and bills.
      invoice_match_bindings(),
      bill_match_bindings(),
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
