/*
 * Gathers the method tables of the books into one list for the engine's entry to bind. The same
 * call also connects the books to approvals, so a caller gets the tables only after both hooks are
 * installed.
 */
#include "db/approvals/approvals.hpp"
#include "db/books/attachments/attachment_commands.hpp"
#include "db/books/books.hpp"
#include "db/books/chart/account_commands.hpp"
#include "db/books/company/close_commands.hpp"
#include "db/books/company/company_commands.hpp"
#include "db/books/company/module_commands.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/books/dimensions/dimension_commands.hpp"
#include "db/books/journal/journal_approval.hpp"
#include "db/books/journal/journal_commands.hpp"
#include "db/books/metrics/metric_commands.hpp"
#include "db/books/money/global_search.hpp"
#include "db/books/money/money_commands.hpp"
#include "db/books/money/money_history.hpp"
#include "db/books/reports/report_commands.hpp"
#include "db/books/rules/rule_commands.hpp"
#include "db/books/setup/company_setup.hpp"
#include "db/books/tax_working/tax_working_read.hpp"

namespace tavoro::db {

// The two installations run on every call, while the table is built on the first one alone. It is
// static, so the returned span stays valid after the call. A new family of methods is served only
// once its table is listed here.
std::span<const BindingTable> books_bindings() {
  install_approval_module_tests(ApprovalModuleTests{module_enabled, feature_enabled});
  register_journal_approval_hook();
  static const BindingTable kTables[] = {
      account_bindings(),          attachment_bindings(),    close_bindings(),
      company_bindings(),          company_setup_bindings(), dimension_bindings(),
      global_search_bindings(),    journal_bindings(),       metric_bindings(),
      module_bindings(),           money_bindings(),         money_history_bindings(),
      report_bindings(),           rule_bindings(),          tax_working_bindings(),
      journal_approval_bindings(),
  };
  return kTables;
}

}  // namespace tavoro::db
