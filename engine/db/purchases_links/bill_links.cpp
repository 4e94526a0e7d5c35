// What the books and the entry read of bills: the branch the head holds a
// bill method to, the bill made with an externalRef, the branches of the bills
// a file is the scan of, and the global search over bills.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/purchases_links/bill_status.hpp"
#include "db/purchases_links/purchase_documents.hpp"

namespace tavoro::db {

core::Result<std::vector<std::optional<std::string>>> attachment_bill_branches(
    BooksContext& books, std::string_view attachment_id) {
  const auto rows = TAVORO_TRY(query_all_rows(books.connection,
                                              "SELECT branch_id FROM bills WHERE attachment_id=?",
                                              {std::string(attachment_id)}));
  std::vector<std::optional<std::string>> branches;
  branches.reserve(rows.size());
  for (const RowMap& row : rows) {
    std::optional<std::string> branch = TAVORO_TRY(row_text(row, "branch_id"));
    branches.push_back(std::move(branch));
  }
  return branches;
}

core::Result<core::Json> search_bills(BooksContext& books, std::string_view pattern,
                                      std::string_view, std::int64_t limit) {
  std::string sql =
      "SELECT b.id,b.number,c.name AS supplier,b.supplier_number,b.total,b.status,b.entry_id,";
  sql.append(kBillPaidColumnSql)
      .append(
          " FROM bills b JOIN contacts c ON c.id=b.contact_id WHERE b.number LIKE ?1 ESCAPE '\\' "
          "OR b.supplier_number LIKE ?1 ESCAPE '\\' OR c.name LIKE ?1 ESCAPE '\\' "
          "ORDER BY b.issue_date DESC,b.number DESC LIMIT ?2");
  const auto rows =
      TAVORO_TRY(query_all_rows(books.connection, sql, {std::string(pattern), limit}));
  core::Json hits = core::Json::array();
  for (const RowMap& row : rows) {
    core::Json hit = core::Json::object();
    hit["id"] = TAVORO_TRY(row_str(row, "id"));
    hit["number"] = TAVORO_TRY(row_str(row, "number"));
    hit["supplierName"] = TAVORO_TRY(row_str(row, "supplier"));
    const std::optional<std::string> supplier_number = TAVORO_TRY(row_text(row, "supplier_number"));
    if (supplier_number) hit["supplierNumber"] = *supplier_number;
    const core::Amount total = TAVORO_TRY(row_int(row, "total"));
    hit["total"] = total;
    // The stored status stays open once a bill is paid, and a reversed entry
    // leaves it as it was: the hit shows what the bill reads as.
    const std::string_view stored = TAVORO_TRY(row_str(row, "status"));
    const std::optional<std::string> entry_id = TAVORO_TRY(row_text(row, "entry_id"));
    const std::int64_t paid = TAVORO_TRY(row_int(row, "paid"));
    const std::int64_t live = TAVORO_TRY(row_int(row, "entry_live"));
    hit["status"] = derived_bill_status(stored, entry_id.has_value(), live == 1, paid, total);
    hits.push_back(std::move(hit));
  }
  return hits;
}

std::string_view bill_branch_sql() {
  return "SELECT branch_id FROM bills WHERE id=?";
}

core::Result<std::optional<std::string>> bill_id_by_external_ref(BooksContext& books,
                                                                 std::string_view reference) {
  const SqlValue id = TAVORO_TRY(query_scalar(
      books.connection, "SELECT id FROM bills WHERE external_ref=?", {std::string(reference)}));
  if (const auto* text = std::get_if<std::string>(&id)) return std::optional<std::string>(*text);
  return std::optional<std::string>();
}

}  // namespace tavoro::db
