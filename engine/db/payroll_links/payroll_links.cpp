// The reply redaction and the runs' balances reach payroll through the side it
// installs; the counts of runs are plain reads of the run rows.
#include "db/payroll_links/payroll_links.hpp"

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/payroll_links/payroll_side.hpp"
#include "db/payroll_links/run_recorded.hpp"

namespace tavoro::db {
namespace {

// Borrowed, not owned. While it is null, redact_reply and payroll_run_balances answer with success
// and nothing done or found, not with an error.
const PayrollLinksSide* g_payroll_side = nullptr;

}  // namespace

// Only the address is kept, so the side must outlive every later call; a temporary passed here
// would leave a dangling pointer.
void install_payroll_links_side(const PayrollLinksSide& side) {
  g_payroll_side = &side;
}

const PayrollLinksSide* installed_payroll_links_side() {
  return g_payroll_side;
}

core::Status redact_reply(core::Json& reply, BooksContext& books) {
  if (g_payroll_side == nullptr) return {};
  return g_payroll_side->redact_reply(reply, books);
}

core::Result<std::vector<PayrollPayeeBalance>> payroll_run_balances(BooksContext& books,
                                                                    std::string_view run_id) {
  if (g_payroll_side == nullptr) return std::vector<PayrollPayeeBalance>{};
  return g_payroll_side->run_balances(books, run_id);
}

// The first placeholder sits in the select list, so the month marks rows without filtering them:
// standing runs of 2026-02, 2026-03 and 2026-03 asked for "2026-03" give runs 3 and of_month 2.
// SUM over no rows is NULL, hence the COALESCE to 0. The table must keep the alias r, which the
// condition macro names.
core::Result<PostedRunCounts> posted_run_counts(BooksContext& books, std::string_view month) {
  PostedRunCounts counts;
  TAVORO_TRY(query_each_row(
      books.connection,
      "SELECT COUNT(*) AS runs,COALESCE(SUM(r.period=?),0) AS of_month FROM payroll_runs r "
      "WHERE " TAVORO_RUN_STANDING,
      {SqlValue(std::string(month))}, [&](RowMap&& row) -> core::Result<RowFlow> {
        counts.runs = TAVORO_TRY(row_int(row, "runs"));
        counts.of_month = TAVORO_TRY(row_int(row, "of_month"));
        return RowFlow::Continue;
      }));
  return counts;
}

}  // namespace tavoro::db
