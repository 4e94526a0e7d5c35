// An asset the leaver keeps and the final pay recovers leaves the register as
// sold to the leaver at the figure her dues hold. The sale's proceeds are owed
// by her in the account the final pay's recovery credits, so what the final
// pay took clears them and what it could not take stays owed there, the debt
// the exit says to recover apart. Reversing the final pay takes the sale back,
// on the reversal's day. An asset handed back or disposed of otherwise since
// the dues were frozen is neither recovered nor sold.
#include <nlohmann/json.hpp>

#include "core/amount_text.hpp"
#include "core/result.hpp"
#include "db/assets/assets.hpp"
#include "db/base/store.hpp"
#include "db/books/journal/reversal.hpp"
#include "db/hr/exits/decisions/exit_decisions.hpp"
#include "db/hr/exits/dues/final_dues.hpp"
#include "db/hr/exits/exits.hpp"

namespace tavoro::db {

core::Result<core::Json> sell_recovered_assets(BooksContext& books, const Exit& exit,
                                               std::string_view run_id) {
  core::Json sales = core::Json::array();
  if (!exit.dues) return sales;
  const std::string prefix = "exit:" + exit.id + ":recovery:asset:";
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT substr(json_extract(i.value,'$.definition.id'),length(?1)+1) AS asset_id,"
      "json_extract(i.value,'$.definition.accountId') AS account_id,COALESCE((SELECT e.date "
      "FROM payroll_runs p JOIN entries e ON e.id=p.entry_id WHERE p.id=?2),(SELECT pay_date "
      "FROM payroll_runs WHERE id=?2)) AS sold_on FROM payroll_lines l,"
      "json_each(l.data_json,'$.input.items') i WHERE l.run_id=?2 AND l.employee_id=?3 AND "
      "l.removed_at IS NULL AND substr(json_extract(i.value,'$.definition.id'),1,length(?1))=?1 "
      "ORDER BY i.key",
      {prefix, std::string(run_id), exit.input.employee_id}));
  for (const RowMap& row : rows) {
    const std::string asset_id = TAVORO_TRY(row_string(row, "asset_id"));
    const std::optional<std::string> account = TAVORO_TRY(row_text(row, "account_id"));
    const std::string sold_on = TAVORO_TRY(row_string(row, "sold_on"));
    core::Amount owed = 0;
    std::string label = "The asset";
    for (const DuesRecovery& recovery : exit.dues->recoveries) {
      if (recovery.source != "asset:" + asset_id) continue;
      owed = recovery.amount;
      if (!recovery.label.empty()) label = recovery.label;
    }
    // Prepared while she held it, handed back or disposed of since: the line
    // takes back what the business holds again.
    const bool kept = TAVORO_TRY(leaver_keeps_asset(books, asset_id, exit.input.employee_id));
    if (!kept) {
      return std::unexpected(core::invalid_input(
          label +
          " is no longer held by the leaver. Discard the prepared final pay and "
          "prepare it again"));
    }
    if (!account) return std::unexpected(core::storage_error());
    const JournalEntry sale = TAVORO_TRY(dispose_asset(
        books, AssetDisposal{.asset_id = asset_id,
                             .date = sold_on,
                             .proceeds = owed,
                             .proceeds_account = owed > 0 ? account : std::nullopt,
                             .write_off = false,
                             .note = "Sold to the leaver for " + core::format_amount_text(owed) +
                                     ", recovered from the final pay"}));
    sales.push_back(sale.meta.id);
  }
  return sales;
}

core::Status take_back_asset_sales(BooksContext& books, std::string_view exit_id,
                                   std::string_view run_id) {
  // Dated as the final pay's reversal; a run taken back with no entry of its
  // own leaves each sale reversed on its day.
  const SqlValue reversed_on = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT e.date FROM payroll_runs p JOIN entries e ON e.id=p.reversal_entry_id WHERE p.id=?",
      {std::string(run_id)}));
  std::optional<std::string> date;
  if (const auto* text = std::get_if<std::string>(&reversed_on)) date = *text;
  // The sales still standing: one undone by a lost sync claim is not undone
  // twice.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT s.value AS entry_id FROM exit_actions a,json_each(a.data_json,'$.assetSales') s "
      "JOIN entry_state t ON t.entry_id=s.value JOIN entries e ON e.id=s.value LEFT JOIN "
      "doc_claims c ON c.id=e.claim_id WHERE a.exit_id=? AND a.kind='settled' AND "
      "json_extract(a.data_json,'$.runId')=? AND t.live=1 AND t.reversed_by IS NULL AND "
      "COALESCE(c.standing,'pending')<>'lost'",
      {std::string(exit_id), std::string(run_id)}));
  for (const RowMap& row : rows) {
    const std::string entry_id = TAVORO_TRY(row_string(row, "entry_id"));
    TAVORO_TRY(reverse_entry(books, entry_id, date));
  }
  return {};
}

}  // namespace tavoro::db
