// The two ageing reports: the receivables over the sales ledger's open
// invoices, the payables over the purchases ledger's open bills and the
// supplier positions the journal holds outside them.
#include "db/books/reports/ageing.hpp"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/books/reports/report_inputs.hpp"
#include "db/purchases_links/purchases_links.hpp"
#include "db/sales_links/sales_links.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Amount> amount_column(const RowMap& row, std::string_view column) {
  const std::int64_t amount = TAVORO_TRY(row_int(row, column));
  return core::safe_amount(amount);
}

// One supplier's row of the payables ageing.
struct SupplierAgeing {
  std::array<core::Amount, kAgeingBuckets> buckets{};
  core::Amount outstanding = 0;
  core::Amount credit = 0;
};

// The supplier positions on the payables accounts held outside bills and
// supplier payments (openings, journals), per contact, as owed (positive) or
// owed to the business (negative).
core::Result<std::vector<std::pair<std::string, core::Amount>>> payables_outside_bills(
    BooksContext& books, const PayablesQuery& query) {
  // The purchases ledger's entries, and every reversal that undoes one of them.
  const std::string_view owners = purchase_ledger_entries_sql();
  std::string sql;
  if (!owners.empty()) {
    sql = "WITH RECURSIVE owned(id) AS (" + std::string(owners) +
          " UNION SELECT r.id FROM entries r JOIN owned o ON r.reverses_id=o.id) ";
  }
  sql +=
      "SELECT l.contact_id,-SUM(l.amount) AS owed FROM entry_lines l "
      "JOIN entries e ON e.id=l.entry_id JOIN accounts a ON a.id=l.account_id "
      "WHERE a.role='payables' AND l.contact_id IS NOT NULL AND e.date<=?1";
  std::vector<SqlValue> params{SqlValue(query.as_at)};
  if (query.contact_id) {
    params.emplace_back(*query.contact_id);
    sql += " AND l.contact_id=?2";
  }
  if (!owners.empty()) sql += " AND e.id NOT IN (SELECT id FROM owned)";
  sql += " GROUP BY l.contact_id ORDER BY l.contact_id";
  std::vector<std::pair<std::string, core::Amount>> positions;
  const auto add = [&positions](RowMap&& row) -> core::Result<RowFlow> {
    const std::string_view contact_id = TAVORO_TRY(row_str(row, "contact_id"));
    const core::Amount owed = TAVORO_TRY(amount_column(row, "owed"));
    positions.emplace_back(std::string(contact_id), owed);
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(books.connection, sql, params, add));
  return positions;
}

core::Result<core::Json> supplier_json(BooksContext& books, const std::string& contact_id,
                                       const SupplierAgeing& ageing) {
  core::Json json = core::Json::object();
  json["contactId"] = contact_id;
  json["supplierName"] = TAVORO_TRY(contact_name(books, contact_id));
  constexpr std::array<std::string_view, kAgeingBuckets> kBucketKeys{
      "current", "days1To30", "days31To60", "days61To90", "days90Plus"};
  for (std::size_t i = 0; i < kAgeingBuckets; ++i) {
    json[std::string(kBucketKeys[i])] = ageing.buckets[i];
  }
  json["outstanding"] = ageing.outstanding;
  json["credit"] = ageing.credit;
  json["netPayable"] =
      TAVORO_TRY(core::safe_amount(core::Wide{ageing.outstanding} - ageing.credit));
  return json;
}

}  // namespace

std::size_t ageing_bucket(std::int64_t days_overdue) {
  if (days_overdue <= 0) return 0;
  if (days_overdue <= 30) return 1;
  if (days_overdue <= 60) return 2;
  if (days_overdue <= 90) return 3;
  return 4;
}

core::Result<core::Json> aged_receivables(BooksContext& books, std::string_view as_at) {
  struct Customer {
    std::string contact_id;
    std::string name;
    std::array<core::Amount, kAgeingBuckets> buckets{};
    core::Amount outstanding = 0;
  };
  std::vector<Customer> customers;
  std::map<std::string, std::size_t, std::less<>> index;
  core::Amount total = 0;
  const std::vector<OpenInvoice> invoices = TAVORO_TRY(open_invoices_as_at(books, as_at));
  for (const OpenInvoice& invoice : invoices) {
    if (invoice.outstanding == 0) continue;
    const std::int64_t days = TAVORO_TRY(core::days_between(invoice.due_date, as_at));
    auto found = index.find(invoice.contact_id);
    if (found == index.end()) {
      found = index.emplace(invoice.contact_id, customers.size()).first;
      std::string name = TAVORO_TRY(contact_name(books, invoice.contact_id));
      customers.push_back({invoice.contact_id, std::move(name)});
    }
    Customer& customer = customers[found->second];
    TAVORO_TRY(add_to(customer.buckets[ageing_bucket(days)], invoice.outstanding));
    TAVORO_TRY(add_to(customer.outstanding, invoice.outstanding));
    TAVORO_TRY(add_to(total, invoice.outstanding));
  }
  std::stable_sort(customers.begin(), customers.end(), [](const Customer& a, const Customer& b) {
    if (a.outstanding != b.outstanding) return a.outstanding > b.outstanding;
    return a.name < b.name;
  });
  core::Json list = core::Json::array();
  for (const Customer& customer : customers) {
    list.push_back(core::Json{{"contactId", customer.contact_id},
                              {"customerName", customer.name},
                              {"buckets", customer.buckets},
                              {"outstanding", customer.outstanding}});
  }
  core::Json report = core::Json::object();
  report["asAt"] = std::string(as_at);
  report["customers"] = std::move(list);
  report["outstanding"] = total;
  return report;
}

core::Result<core::Json> aged_payables(BooksContext& books, const PayablesQuery& query) {
  std::map<std::string, SupplierAgeing, std::less<>> suppliers;
  const std::vector<OpenBillPosition> bills =
      TAVORO_TRY(open_bill_positions(books, query.as_at, query.contact_id, query.dims));
  for (const OpenBillPosition& bill : bills) {
    if (bill.outstanding == 0) continue;
    const std::int64_t days = TAVORO_TRY(core::days_between(bill.due_date, query.as_at));
    SupplierAgeing& supplier = suppliers[bill.contact_id];
    TAVORO_TRY(add_to(supplier.buckets[ageing_bucket(days)], bill.outstanding));
    TAVORO_TRY(add_to(supplier.outstanding, bill.outstanding));
  }
  if (!query.dims) {
    const std::vector<SupplierCredit> payments =
        TAVORO_TRY(supplier_payment_credits(books, query.as_at, query.contact_id));
    for (const SupplierCredit& payment : payments) {
      TAVORO_TRY(add_to(suppliers[payment.contact_id].credit, payment.credit));
    }
    const auto outside_bills = TAVORO_TRY(payables_outside_bills(books, query));
    for (const auto& [contact_id, owed] : outside_bills) {
      if (owed == 0) continue;
      SupplierAgeing& supplier = suppliers[contact_id];
      if (owed > 0) {
        TAVORO_TRY(add_to(supplier.buckets[0], owed));
        TAVORO_TRY(add_to(supplier.outstanding, owed));
      } else {
        TAVORO_TRY(add_to(supplier.credit, -owed));
      }
    }
  }
  core::Json list = core::Json::array();
  core::Amount outstanding = 0;
  core::Amount credit = 0;
  for (const auto& [contact_id, supplier] : suppliers) {
    core::Json row = TAVORO_TRY(supplier_json(books, contact_id, supplier));
    list.push_back(std::move(row));
    TAVORO_TRY(add_to(outstanding, supplier.outstanding));
    TAVORO_TRY(add_to(credit, supplier.credit));
  }
  core::Json report = core::Json::object();
  report["asAt"] = query.as_at;
  report["suppliers"] = std::move(list);
  report["outstanding"] = outstanding;
  report["credit"] = credit;
  report["netPayable"] = TAVORO_TRY(core::safe_amount(core::Wide{outstanding} - credit));
  return report;
}

}  // namespace tavoro::db
