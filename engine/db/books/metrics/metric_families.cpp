// The family table. A reversal belongs to the family of the entry it undoes,
// hence the conditions over COALESCE(original…, e…).
#include "db/books/metrics/metric_families.hpp"

#include <algorithm>
#include <array>

namespace tavoro::db {
namespace {

constexpr std::array<MetricFamily, 8> kFamilies{{
    {kLedgerFamily, "ledger", "reports.view", "", "Full ledger", "1=1", ""},
    {kMoneyFamily, "money", "money.view", "", "Money accounts",
     "a.role IN ('cash','bank','mobileMoney')", ""},
    {"metricSales", "sales", "sales.view", "sales", "Sales documents only",
     "COALESCE(original.source,e.source) IN ('invoice','payment')", ""},
    {"metricPurchases", "purchases", "purchases.view", "purchases", "Bills only",
     "COALESCE(original.source,e.source)='bill'", ""},
    {"metricPayroll", "payroll", "payroll.view", "payroll", "Payroll",
     "COALESCE(original.source,e.source)='payroll'", ""},
    {"metricAssets", "assets", "assets.view", "assets", "Asset postings only",
     "EXISTS(SELECT 1 FROM asset_events ev WHERE ev.entry_id=COALESCE(original.id,e.id))",
     "asset_events"},
    {"metricStock", "stock", "stock.view", "stock", "Stock valuation ledger", "a.role='inventory'",
     ""},
    {"metricTax", "tax", "tax.view", "", "Tax accounts",
     "a.role IN ('vatInput','vatOutput','whtPayable','vatWithholdingPayable',"
     "'vatWithheldByCustomers')",
     ""},
}};

}  // namespace

const MetricFamily* find_metric_family(std::string_view method) {
  const auto found = std::ranges::find(kFamilies, method, &MetricFamily::method);
  return found == kFamilies.end() ? nullptr : &*found;
}

}  // namespace tavoro::db
