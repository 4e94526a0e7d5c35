// The runs of a month the month-end close counts, and the runs the rewards
// count, read from the runs table.
#include "db/payroll_links/payroll_links.hpp"

#include "core/result.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

// Drafts are included, since the filter drops only reversed and discarded runs. The id breaks ties
// between runs created at the same time, so the order is stable.
core::Result<std::vector<PayrollRunState>> payroll_runs_of_month(BooksContext& books,
                                                                 std::string_view month) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT id,status FROM payroll_runs WHERE period=? AND reversal_entry_id IS NULL AND "
      "status<>'discarded' ORDER BY created_at,id",
      {std::string(month)}));
  std::vector<PayrollRunState> runs;
  runs.reserve(rows.size());
  for (const RowMap& row : rows) {
    const std::string_view id = TAVORO_TRY(row_str(row, "id"));
    const std::string_view status = TAVORO_TRY(row_str(row, "status"));
    // The text is copied into strings of its own, because the rows end with this function.
    runs.push_back(PayrollRunState{.id = std::string(id), .status = std::string(status)});
  }
  return runs;
}

// Counts over every period and, unlike payroll_runs_of_month, keeps reversed runs: only the
// discarded status leaves a run out.
core::Result<std::int64_t> payroll_dry_run_count(BooksContext& books) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT COUNT(*) AS n FROM payroll_runs WHERE status<>'discarded'"));
  if (!row) return std::int64_t{0};
  return row_int(*row, "n");
}

}  // namespace tavoro::db
