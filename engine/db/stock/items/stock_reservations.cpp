// The stock approved staff requests hold back. Rows are never deleted: whether
// one still holds goods is decided here on every read.
#include <map>
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/approvals/approvals.hpp"
#include "db/base/store.hpp"
#include "db/stock/stock.hpp"

namespace tavoro::db {
namespace {

// Stays null until install_stock_request_side runs. While it is null the fulfilled check is
// skipped, so an approved request goes on holding its goods.
const StockRequestSide* g_request_side = nullptr;

}  // namespace

// Keeps the address only, so the object passed in must outlive every later stock_reserved_quantity
// call. A second install replaces the first.
void install_stock_request_side(const StockRequestSide& side) {
  g_request_side = &side;
}

// Adds up what approved, unfulfilled requests hold of one item. An empty location_id counts rows
// of every location, and nothing held gives 0.
core::Result<double> stock_reserved_quantity(BooksContext& books, std::string_view item_id,
                                             const std::optional<std::string>& location_id) {
  // Per request, the submission and line of each standing row with its
  // largest quantity.
  std::map<std::string, std::vector<std::pair<std::string, double>>> by_request;
  // A row without a known claim counts as pending and still holds; only a claim marked lost drops
  // it. Grouping by line_no with MAX counts one request line once: rows of 3 and 5 for the same
  // line and submission hold 5, not 8.
  TAVORO_TRY(query_each_row(
      books.connection,
      "SELECT r.request_id,r.submission_id,MAX(r.quantity) AS quantity FROM stock_reservations r "
      "JOIN approval_submissions s ON s.doc_kind='request' AND s.doc_id=r.request_id AND "
      "s.submission_id=r.submission_id AND s.withdrawn=0 JOIN requests q ON q.id=r.request_id "
      "AND q.status<>'cancelled' WHERE r.item_id=?1 AND (?2 IS NULL OR r.location_id=?2) AND "
      "COALESCE((SELECT c.standing FROM doc_claims c WHERE c.id=r.claim_id),'pending')<>'lost' "
      "GROUP BY r.request_id,r.submission_id,r.line_no ORDER BY r.request_id",
      {std::string(item_id), sql_optional_text(location_id)},
      [&](RowMap&& row) -> core::Result<RowFlow> {
        const std::string_view request = TAVORO_TRY(row_str(row, "request_id"));
        const std::string_view submission = TAVORO_TRY(row_str(row, "submission_id"));
        const auto* quantity = std::get_if<double>(&row.at("quantity"));
        if (quantity == nullptr) return std::unexpected(core::storage_error());
        by_request[std::string(request)].emplace_back(std::string(submission), *quantity);
        return RowFlow::Continue;
      }));
  double reserved = 0;
  for (const auto& [request, rows] : by_request) {
    // Loaded once per request, after the query has finished, however many lines the request has.
    const ApprovalState state = TAVORO_TRY(load_approval_state(books, "request", request));
    if (state.status != ApprovalStatus::Approved) continue;
    if (g_request_side != nullptr) {
      const bool fulfilled = TAVORO_TRY(g_request_side->request_fulfilled(books, request));
      if (fulfilled) continue;
    }
    for (const auto& [submission, quantity] : rows) {
      // A request sent in again can have rows under several submissions. Only those of the
      // submission named by the approval state count, so earlier quantities aren't added on top.
      if (state.submission_id == submission) reserved += quantity;
    }
  }
  return reserved;
}

}  // namespace tavoro::db
