/*
 * Gathers the book's lineage and five counts into one struct and turns it into the JSON reply of
 * the rewardsActivity command. The lineage is read first and decides whether there is an answer at
 * all; the counts follow one by one, and the first that fails ends the read with its error.
 * Nothing is written.
 */
#include "db/purchases/rewards/rewards_activity.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string_view>

#include "core/result.hpp"
#include "db/base/row_count.hpp"
#include "db/base/store.hpp"
#include "db/payroll_links/payroll_links.hpp"
#include "db/tax_links/tax_links.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kLineageKey = "rewards.lineage";

// The unnamed parameters are ignored, so the reply depends on the book alone.
core::Result<core::Json> rewards_activity_command(BooksContext& books, std::string_view,
                                                  std::span<const core::Json>) {
  const RewardsActivity activity = TAVORO_TRY(read_rewards_activity(books));
  return rewards_activity_json(activity);
}

}  // namespace

core::Result<RewardsActivity> read_rewards_activity(BooksContext& books) {
  const std::optional<std::string> lineage = TAVORO_TRY(get_meta_value(books, kLineageKey));
  // A missing lineage and an empty one are treated alike, so a successful reply carries a
  // non-empty lineage.
  if (!lineage || lineage->empty()) {
    return std::unexpected(core::invalid_input("Set up this book first"));
  }
  RewardsActivity activity;
  activity.lineage = *lineage;
  // The eTIMS outbox and pay runs are counted by their domains.
  activity.draft_invoices = TAVORO_TRY(count_rows(books, "SELECT COUNT(*) FROM invoices"));
  activity.signed_invoices = TAVORO_TRY(etims_signed_sale_count(books));
  activity.statement_imports = TAVORO_TRY(count_rows(books, "SELECT COUNT(*) FROM statements"));
  // Drafts are left out by listing the accepted statuses, so a status added later is not counted
  // until it is named here.
  activity.reconciliations = TAVORO_TRY(count_rows(
      books,
      "SELECT COUNT(*) FROM reconciliations WHERE status IN ('prepared','reviewed','locked')"));
  activity.payroll_dry_runs = TAVORO_TRY(payroll_dry_run_count(books));
  return activity;
}

core::Json rewards_activity_json(const RewardsActivity& activity) {
  return {{"lineage", activity.lineage},
          {"draftInvoices", activity.draft_invoices},
          {"signedInvoices", activity.signed_invoices},
          {"statementImports", activity.statement_imports},
          {"reconciliations", activity.reconciliations},
          {"payrollDryRuns", activity.payroll_dry_runs}};
}

BindingTable rewards_activity_bindings() {
  // Static, so the array outlives the call for a table that merely refers to it.
  static constexpr MethodBinding kBindings[] = {
      {"rewardsActivity", rewards_activity_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
