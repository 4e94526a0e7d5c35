// Open invoices as at a date and the two ageing reports. An invoice, payment
// or credit counts at a date when its entry still stood then: no reversal
// dated on or before the date (a conflict undo counts whenever it is dated)
// and no lost sync claim. Reversed after the date, it still counted then.
// Invoices, payments, credit notes and contacts are the sales domain's
// tables; a book without them has nothing open.
#include "db/books/reports/ageing.hpp"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/dates.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "db/base/schema_presence.hpp"
#include "db/base/store.hpp"
#include "db/books/reports/report_inputs.hpp"
#include "db/purchases/purchases.hpp"

namespace tavoro::db {
namespace {

// The live-as-at condition on the entry alias `x`, with the date as ?1.
std::string live_as_at(std::string_view x) {
  const std::string alias(x);
  return "NOT EXISTS(SELECT 1 FROM claim_losses " + alias + "_cl WHERE " + alias +
         "_cl.claim_id=" + alias + ".claim_id) AND NOT EXISTS(SELECT 1 FROM entry_state " + alias +
         "_s JOIN entries " + alias + "_r ON " + alias + "_r.id=" + alias +
         "_s.reversed_by WHERE " + alias + "_s.entry_id=" + alias + ".id AND (" + alias +
         "_r.date<=?1 OR " + alias + "_r.source='conflict'))";
}

// Payments and credit notes arrive with sales after invoices; a book without
// their table has none of them.
core::Result<std::string> open_invoices_sql(BooksContext& books) {
  const bool has_payments = TAVORO_TRY(book_has_table(books.connection, "invoice_payments"));
  const bool has_credit_notes = TAVORO_TRY(book_has_table(books.connection, "credit_notes"));
  const std::string paid =
      has_payments ? "(SELECT coalesce(SUM(p.amount),0) FROM invoice_payments p JOIN entries pe "
                     "ON pe.id=p.entry_id WHERE p.invoice_id=i.id AND p.date<=?1 AND " +
                         live_as_at("pe") + ")"
                   : "0";
  const std::string credit_notes =
      has_credit_notes ? "(SELECT coalesce(SUM(c.total),0) FROM credit_notes c JOIN entries ce "
                         "ON ce.id=c.entry_id WHERE c.invoice_id=i.id AND c.date<=?1 AND " +
                             live_as_at("ce") + ")"
                       : "0";
  return "SELECT i.id,i.contact_id,i.issue_date,i.due_date,i.total," + paid + " AS paid," +
         credit_notes +
         "+(SELECT coalesce(-SUM(xl.amount),0) FROM entries x JOIN entry_lines xl "
         "ON xl.entry_id=x.id JOIN accounts xa ON xa.id=xl.account_id WHERE x.source='invoice' "
         "AND x.source_ref=i.number AND x.id<>i.entry_id AND x.reverses_id IS NULL "
         "AND x.date<=?1 AND xa.role='receivables' AND xl.amount<0 AND " +
         live_as_at("x") +
         ") AS credited,l.branch_id,l.department_id,l.project_id,SUM(l.amount) AS weight "
         "FROM invoices i JOIN entries e ON e.id=i.entry_id JOIN entry_lines l "
         "ON l.entry_id=e.id JOIN accounts a ON a.id=l.account_id "
         "WHERE i.entry_id IS NOT NULL AND i.issue_date<=?1 AND e.date<=?1 AND " +
         live_as_at("e") +
         " AND a.role='receivables' AND l.amount>0 "
         "GROUP BY i.id,l.branch_id,l.department_id,l.project_id "
         "ORDER BY i.id,l.branch_id,l.department_id,l.project_id";
}

core::Result<core::Amount> amount_column(const RowMap& row, std::string_view column) {
  const std::int64_t amount = TAVORO_TRY(row_int(row, column));
  return core::safe_amount(amount);
}

core::Result<core::Amount> floored_difference(core::Amount a, core::Amount b) {
  const core::Amount difference = TAVORO_TRY(core::safe_amount(core::Wide{a} - b));
  return std::max<core::Amount>(difference, 0);
}

core::Result<OpenInvoice> open_invoice_record(const RowMap& row) {
  OpenInvoice invoice;
  invoice.invoice_id = TAVORO_TRY(row_str(row, "id"));
  invoice.contact_id = TAVORO_TRY(row_str(row, "contact_id"));
  TAVORO_TRY(core::check_identifier(invoice.contact_id));
  const std::string_view issue_date = TAVORO_TRY(row_str(row, "issue_date"));
  invoice.issue_date = TAVORO_TRY(core::parse_iso_date(issue_date));
  const std::string_view due_date = TAVORO_TRY(row_str(row, "due_date"));
  invoice.due_date = TAVORO_TRY(core::parse_iso_date(due_date));
  const core::Amount total = TAVORO_TRY(amount_column(row, "total"));
  const core::Amount paid = TAVORO_TRY(amount_column(row, "paid"));
  const core::Amount credited = TAVORO_TRY(amount_column(row, "credited"));
  invoice.net = TAVORO_TRY(floored_difference(total, credited));
  invoice.outstanding = TAVORO_TRY(floored_difference(invoice.net, paid));
  return invoice;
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
  std::string owners;
  for (const std::string_view table : kPurchaseEntryOwners) {
    const bool has_table = TAVORO_TRY(book_has_table(books.connection, table));
    if (!has_table) continue;
    const std::string name(table);
    owners += (owners.empty() ? "" : " UNION ") + std::string("SELECT entry_id FROM ") + name +
              " WHERE entry_id IS NOT NULL UNION SELECT reversal_entry_id FROM " + name +
              " WHERE reversal_entry_id IS NOT NULL";
  }
  std::string sql;
  if (!owners.empty()) {
    sql = "WITH RECURSIVE owned(id) AS (" + owners +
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

core::Result<std::vector<OpenInvoice>> open_invoices_as_at(BooksContext& books,
                                                           std::string_view as_at) {
  std::vector<OpenInvoice> invoices;
  const auto add = [&invoices](RowMap&& row) -> core::Result<RowFlow> {
    const std::string_view id = TAVORO_TRY(row_str(row, "id"));
    if (invoices.empty() || invoices.back().invoice_id != id) {
      OpenInvoice invoice = TAVORO_TRY(open_invoice_record(row));
      invoices.push_back(std::move(invoice));
    }
    core::Dims dims = TAVORO_TRY(row_dims(row));
    const core::Amount weight = TAVORO_TRY(amount_column(row, "weight"));
    invoices.back().weights.push_back({weight, std::move(dims)});
    return RowFlow::Continue;
  };
  const bool has_invoices = TAVORO_TRY(book_has_table(books.connection, "invoices"));
  if (!has_invoices) return invoices;
  const std::string sql = TAVORO_TRY(open_invoices_sql(books));
  TAVORO_TRY(query_each_row(books.connection, sql, {std::string(as_at)}, add));
  return invoices;
}

std::size_t ageing_bucket(std::int64_t days_overdue) {
  if (days_overdue <= 0) return 0;
  if (days_overdue <= 30) return 1;
  if (days_overdue <= 60) return 2;
  if (days_overdue <= 90) return 3;
  return 4;
}

core::Result<std::string> contact_name(BooksContext& books, std::string_view contact_id) {
  const bool has_contacts = TAVORO_TRY(book_has_table(books.connection, "contacts"));
  if (!has_contacts) {
    return std::unexpected(core::invalid_input("Contact not found"));
  }
  const SqlValue name = TAVORO_TRY(query_scalar(
      books.connection, "SELECT name FROM contacts WHERE id=?", {std::string(contact_id)}));
  const auto* text = std::get_if<std::string>(&name);
  if (text == nullptr) return std::unexpected(core::invalid_input("Contact not found"));
  return *text;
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
