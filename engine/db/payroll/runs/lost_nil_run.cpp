// A run recorded with nothing to post, under a sync claim that lost. The undo
// of a claim reverses the entries it posted, and such a run has none: it
// stops standing as its reversal leaves it, discarded, and the exits it
// settled open again, so the lost write counts nowhere, as a lost run's
// conflict reversal leaves one that posted.
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/payroll/runs/payroll_runs.hpp"
#include "db/payroll/supplementary/final_pay_run.hpp"

namespace tavoro::db {

core::Status undo_lost_nil_run(BooksContext& books, std::string_view run_id,
                               std::string_view claim_id) {
  const std::optional<RowMap> recorded = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT 1 FROM payroll_runs WHERE id=? AND entry_id IS NULL AND reversal_entry_id IS NULL "
      "AND status IN ('approved','paid')",
      {std::string(run_id)}));
  if (!recorded) return {};
  // A device that recorded the same run under a claim that stands keeps it.
  const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Payroll, run_id));
  const std::optional<RowMap> standing = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT 1 FROM claim_docs d JOIN doc_claims c ON c.id=d.claim_id WHERE d.doc=? AND "
      "c.id<>? AND c.standing<>'lost'",
      {key, std::string(claim_id)}));
  if (standing) return {};
  TAVORO_TRY(sql_execute(books.connection, "UPDATE payroll_runs SET status='discarded' WHERE id=?",
                         {std::string(run_id)}));
  return reopen_run_exits_after_loss(books, run_id);
}

}  // namespace tavoro::db
