/*
 * Checks the name index on a small order of its own, then the real orders of four groups against
 * the registry. The first part separates three answers: a bound body, a listed name without one,
 * and an unlisted name. The second needs no book, as it reads just the names.
 */
#include "db/entry/groups/group_table.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string_view>
#include <vector>

#include "core/registry.hpp"
#include "db/entry/bound_methods.hpp"

namespace tavoro::db {
namespace {

TEST(MethodIndex, ListedNamesTakeTheirBoundBodyAndOnlyExactNamesMatch) {
  // The arrays are static so that the constexpr spans below can point at them. The repeated name
  // must still give one entry.
  static constexpr std::string_view kFirst[] = {"postEntry", "wfUndoRun"};
  static constexpr std::string_view kSecond[] = {"postEntry", "batch"};
  static constexpr MethodNames kOrder[] = {MethodNames{kFirst}, MethodNames{kSecond}};
  const MethodIndex index(kOrder);

  EXPECT_EQ(index.recognise("postEntry"), std::optional<MethodBody>(bound_body("postEntry")));
  EXPECT_NE(bound_body("postEntry"), nullptr);
  // This optional holds a null body, which differs from the empty optional expected for unlisted
  // names.
  EXPECT_EQ(index.recognise("wfUndoRun"), std::optional<MethodBody>(nullptr))
      << "listed, but no domain binds it yet: not served";
  EXPECT_NE(index.recognise("batch"), std::nullopt);
  for (std::string_view other : {"delta", "postentry", "postEntry ", "PostEntry", ""}) {
    EXPECT_EQ(index.recognise(other), std::nullopt) << other;
  }
}

}  // namespace
}  // namespace tavoro::db

namespace tavoro::db {
namespace {

TEST(GroupTables, BooksPurchasesAndTheTillListTheirRegistryMethodsOnceInOrder) {
  struct Case {
    std::span<const MethodNames> order;
    std::size_t count;
    std::string_view first;
    std::string_view last;
  };
  for (const Case& c :
       {Case{purchases_assets_payments_method_order(), 119, "exportSupplierPaymentDetailsCsv",
             "previewDraftBillWithholding"},
        Case{books_tax_sales_payroll_method_order(), 113, "etimsStationStatus", "inputVatLeftOut"},
        Case{till_method_order(), 27, "stockBatches", "posSettleReturn"},
        Case{extension_method_order(), 18, "extInspect", "xrRevealField"}}) {
    const std::vector<std::string_view> names = names_in_order(c.order);
    // Stops the test before front() and back() could be called on an empty list.
    ASSERT_EQ(names.size(), c.count);
    EXPECT_EQ(names.front(), c.first);
    EXPECT_EQ(names.back(), c.last);
    EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), names.size());
    for (std::string_view name : names) EXPECT_NE(core::find_method(name), nullptr) << name;
  }
}

}  // namespace
}  // namespace tavoro::db
