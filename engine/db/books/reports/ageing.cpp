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
#include "db/approvals/branch_scope.hpp"
#include "db/base/store.hpp"
#include "db/books/reports/report_inputs.hpp"
#include "db/purchases_links/purchases_links.hpp"
#include "db/sales_links/sales_links.hpp"

namespace tavoro::db {

// Each limit belongs to the lower bucket: 30 days gives 1 and 31 gives 2. Negative days, an
// invoice not yet due, share bucket 0 with one due on the day itself.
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
  // Maps a contact to a position, not a pointer, because the vector may move its customers as it
  // grows.
  std::map<std::string, std::size_t, std::less<>> index;
  core::Amount total = 0;
  const std::vector<OpenInvoice> invoices = TAVORO_TRY(open_invoices_as_at(books, as_at));
  for (const OpenInvoice& invoice : invoices) {
    // A customer whose invoices are all settled gets no row, and the name is not looked up.
    if (invoice.outstanding == 0) continue;
    // Counts from the due date to the report date: due 2024-01-31 and seen on 2024-03-01 is 30
    // days, bucket 1.
    const std::int64_t days = TAVORO_TRY(core::days_between(invoice.due_date, as_at));
    auto found = index.find(invoice.contact_id);
    if (found == index.end()) {
      found = index.emplace(invoice.contact_id, customers.size()).first;
      std::string name = TAVORO_TRY(contact_name(books, invoice.contact_id));
      customers.push_back({invoice.contact_id, std::move(name)});
    }
    // Taken only after the push_back above, which could leave an earlier reference dangling.
    Customer& customer = customers[found->second];
    // The same amount goes into the bucket, the customer and the total, so the three levels agree;
    // a failed addition ends the report.
    TAVORO_TRY(add_to(customer.buckets[ageing_bucket(days)], invoice.outstanding));
    TAVORO_TRY(add_to(customer.outstanding, invoice.outstanding));
    TAVORO_TRY(add_to(total, invoice.outstanding));
  }
  // Customers equal in both amount and name keep the order in which their first open invoice was
  // read.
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
  // The branch scope comes from the session, not from the query, so a caller cannot widen it
  // through the arguments.
  const AgedPayables report =
      TAVORO_TRY(payables_by_contact(books, query, session_branch_scope(books)));
  return aged_payables_json(report);
}

}  // namespace tavoro::db
