// Purchase orders in the global search. The stored status stays `sent` while
// goods arrive and bills are posted, so the status shown is derived here the
// way the order reader derives it: from live receipts and live bills, within a
// millionth of a unit.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/purchases_links/purchase_documents.hpp"

namespace tavoro::db {
namespace {

// What live bills billed of the order line `ol`.
constexpr std::string_view kOrderLineBilled =
    "(SELECT COALESCE(SUM(l.quantity),0) FROM bill_lines l JOIN bills b ON b.id=l.bill_id JOIN "
    "entry_state s ON s.entry_id=b.entry_id AND s.live=1 WHERE l.po_line_id=ol.id)";

// What arrived of `ol`: its lines on live receipts, and what live bills billed
// of it without naming a receipt line.
constexpr std::string_view kOrderLineReceived =
    "((SELECT COALESCE(SUM(gl.quantity),0) FROM goods_receipt_lines gl JOIN goods_receipts r ON "
    "r.id=gl.receipt_id WHERE gl.po_line_id=ol.id AND r.reversal_entry_id IS NULL AND "
    "(r.entry_id IS NULL OR EXISTS(SELECT 1 FROM entry_state s WHERE s.entry_id=r.entry_id AND "
    "s.live=1)))+(SELECT COALESCE(SUM(l.quantity),0) FROM bill_lines l JOIN bills b ON "
    "b.id=l.bill_id JOIN entry_state s ON s.entry_id=b.entry_id AND s.live=1 WHERE "
    "l.po_line_id=ol.id AND l.receipt_line_id IS NULL))";

constexpr std::string_view kAnyOrderLine =
    "EXISTS(SELECT 1 FROM purchase_order_lines ol WHERE ol.po_id=p.id AND ";

const std::string& search_orders_sql() {
  static const std::string sql =
      std::string(
          "SELECT p.id,p.number,c.name AS supplier,p.total,CASE WHEN p.status IN "
          "('sent','partially_received','received','billed') THEN CASE WHEN NOT ") +
      std::string(kAnyOrderLine) + std::string(kOrderLineBilled) +
      "+0.000001<ol.quantity) THEN 'billed' WHEN NOT " + std::string(kAnyOrderLine) +
      std::string(kOrderLineReceived) + "+0.000001<ol.quantity) THEN 'received' WHEN " +
      std::string(kAnyOrderLine) + std::string(kOrderLineReceived) +
      ">0) THEN 'partially_received' ELSE 'sent' END ELSE p.status END AS status FROM "
      "purchase_orders p JOIN contacts c ON c.id=p.contact_id WHERE p.number LIKE ?1 ESCAPE '\\' "
      "OR c.name LIKE ?1 ESCAPE '\\' ORDER BY p.date DESC,p.number DESC LIMIT ?2";
  return sql;
}

}  // namespace

core::Result<core::Json> search_purchase_orders(BooksContext& books, std::string_view pattern,
                                                std::string_view, std::int64_t limit) {
  const std::vector<RowMap> rows = TAVORO_TRY(
      query_all_rows(books.connection, search_orders_sql(), {std::string(pattern), limit}));
  core::Json hits = core::Json::array();
  for (const RowMap& row : rows) {
    const std::string_view id = TAVORO_TRY(row_str(row, "id"));
    const std::string_view number = TAVORO_TRY(row_str(row, "number"));
    const std::string_view supplier = TAVORO_TRY(row_str(row, "supplier"));
    const std::int64_t total = TAVORO_TRY(row_int(row, "total"));
    const std::string_view status = TAVORO_TRY(row_str(row, "status"));
    core::Json hit = core::Json::object();
    hit["id"] = id;
    hit["number"] = number;
    hit["supplierName"] = supplier;
    hit["total"] = total;
    hit["status"] = status;
    hits.push_back(std::move(hit));
  }
  return hits;
}

}  // namespace tavoro::db
