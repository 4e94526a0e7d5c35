// The family table. A reversal belongs to the family of the entry it undoes,
// hence the read of a family's lines over COALESCE(original.id, e.id).
#include "db/books/metrics/metric_families.hpp"

#include <algorithm>
#include <array>

#include "db/assets_links/assets_links.hpp"

namespace tavoro::db {
namespace {

// Each row selects its lines in one of three ways: a condition on the account, a fixed statement
// of entry ids, or a function of another domain. The ways a row does not use stay empty or null.
// Values are positional, so they must keep the order of MetricFamily's fields.
constexpr std::array<MetricFamily, 8> kFamilies{{
    {kLedgerFamily, "ledger", "reports.view", "", "Full ledger", "1=1", "", nullptr},
    {kMoneyFamily, "money", "money.view", "", "Money accounts",
     "a.role IN ('cash','bank','mobileMoney')", "", nullptr},
    {"metricSales", "sales", "sales.view", "sales", "Sales documents only", "",
     "SELECT id FROM entries WHERE source IN ('invoice','payment')", nullptr},
    {"metricPurchases", "purchases", "purchases.view", "purchases", "Bills only", "",
     "SELECT id FROM entries WHERE source='bill'", nullptr},
    {"metricPayroll", "payroll", "payroll.view", "payroll", "Payroll", "",
     "SELECT id FROM entries WHERE source='payroll'", nullptr},
    {"metricAssets", "assets", "assets.view", "assets", "Asset postings only", "", "",
     asset_entries_sql},
    {"metricStock", "stock", "stock.view", "stock", "Stock valuation ledger", "a.role='inventory'",
     "", nullptr},
    {"metricTax", "tax", "tax.view", "", "Tax accounts",
     "a.role IN ('vatInput','vatOutput','whtPayable','vatWithholdingPayable',"
     "'vatWithheldByCustomers')",
     "", nullptr},
}};

}  // namespace

// The names here are exactly the rows of kFamilies with a condition. A new family selected by its
// account must be added to both, or this answers false for it.
bool selects_by_account(const MetricFamily& family) {
  static constexpr std::array<std::string_view, 4> kByAccount{kLedgerFamily, kMoneyFamily,
                                                              "metricStock", "metricTax"};
  return std::ranges::find(kByAccount, family.method) != kByAccount.end();
}

std::string_view family_entries(const MetricFamily& family) {
  if (family.domain_entries == nullptr) return family.entries;
  const std::string_view entries = family.domain_entries();
  // An empty text already means that the account selects the family, so a domain without a
  // statement gets one that is valid SQL and yields no row.
  return entries.empty() ? "SELECT NULL WHERE 0" : entries;
}

const MetricFamily* find_metric_family(std::string_view method) {
  const auto found = std::ranges::find(kFamilies, method, &MetricFamily::method);
  // Points into the constant table, so it stays valid for the whole run.
  return found == kFamilies.end() ? nullptr : &*found;
}

}  // namespace tavoro::db
