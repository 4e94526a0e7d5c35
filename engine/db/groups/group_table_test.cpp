/*
 * Checks name lookup on a small index made of an own run followed by a shared run, then the real
 * order tables of two groups against the method registry. The lookup half only compares the
 * function pointers it gets back, so no command body runs and no book is needed. The table half
 * reads row names alone.
 */
#include "db/groups/group_table.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string_view>
#include <vector>

#include "core/registry.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> body_a(BooksContext&, std::string_view, std::span<const core::Json>) {
  return core::Json("a");
}
core::Result<core::Json> body_b(BooksContext&, std::string_view, std::span<const core::Json>) {
  return core::Json("b");
}

TEST(MethodIndex, TheFirstRowOfANameWinsAndOnlyExactNamesMatch) {
  static constexpr GroupMethod kOwn[] = {{"alpha", body_a}, {"beta"}};
  static constexpr std::string_view kShared[] = {"alpha", "beta", "gamma"};
  static constexpr MethodRun kRuns[] = {own_rows(kOwn), shared_rows(kShared, body_b)};
  const MethodIndex index(kRuns);

  // "alpha" stands in both runs; the own run comes first, so body_b is dropped for it.
  EXPECT_EQ(index.recognise("alpha"), std::optional<MethodBody>(body_a));
  // An optional that holds null is not the same as nullopt: the name is known, its body is not.
  EXPECT_EQ(index.recognise("beta"), std::optional<MethodBody>(nullptr))
      << "listed first without a body: not served, and no later row takes it";
  EXPECT_EQ(index.recognise("gamma"), std::optional<MethodBody>(body_b));
  for (std::string_view other : {"delta", "alph", "alphaa", "Alpha", ""}) {
    EXPECT_EQ(index.recognise(other), std::nullopt) << other;
  }
}

}  // namespace
}  // namespace tavoro::db

namespace tavoro::db {
namespace {

TEST(GroupTables, BooksAndPurchasesListTheirRegistryMethodsOnceInOrder) {
  struct Case {
    std::span<const MethodRun> order;
    std::size_t count;
    std::string_view first;
    std::string_view last;
  };
  for (const Case& c : {Case{purchases_assets_payments_method_order(), 117,
                             "exportSupplierPaymentDetailsCsv", "payBillFromLine"},
                        Case{books_tax_sales_payroll_method_order(), 109, "etimsStationStatus",
                             "exportPayrollCsv"}}) {
    std::vector<std::string_view> names;
    for (const MethodRun& run : c.order) {
      // Only own rows are gathered, so a run of shared names would add nothing to the count.
      for (const GroupMethod& row : run.rows) names.push_back(row.name);
    }
    ASSERT_EQ(names.size(), c.count);
    EXPECT_EQ(names.front(), c.first);
    EXPECT_EQ(names.back(), c.last);
    // A repeated name would shrink the set; the index itself would drop the second row silently.
    EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), names.size());
    for (std::string_view name : names) EXPECT_NE(core::find_method(name), nullptr) << name;
  }
}

}  // namespace
}  // namespace tavoro::db
