/*
 * Holds the catalogue tables against the method registry and pins their sizes, end keys, taints
 * and look-ups. One generic lambda walks each table through read_of and hands every row to a
 * shared registry check. A last test covers the assistant's method gate, where a method with
 * listed permissions must not also be excluded.
 */
#include "db/ai/read_catalogue.hpp"

#include <gtest/gtest.h>

#include <type_traits>

#include "core/registry.hpp"
#include "db/ai/assistant_gate.hpp"

namespace tavoro::db {
namespace {

void expect_registry_row(const AiReadRow& row) {
  const core::MethodEntry* entry = core::find_method(row.method);
  // ASSERT_NE leaves only this helper, so a missing method is not dereferenced and the remaining
  // rows are still checked.
  ASSERT_NE(entry, nullptr) << row.method;
  EXPECT_EQ(entry->permission, row.permission) << row.method;
  EXPECT_EQ(entry->module, row.block) << row.method;
}

// The catalogue repeats each method's registry grant and module; a row that
// drifts from the registry would gate the assistant differently from the app.
// The tables' sizes, first and last keys pin their order; the interface's
// generated copy is compared with these rows by the catalogue generator's test.
TEST(AiReadCatalogue, EveryRowMatchesTheRegistryInItsFixedOrder) {
  const auto expect_table = [](auto rows, std::size_t size, std::string_view first,
                               std::string_view last) {
    // Leaves the lambda on a wrong size, before front() and back() could touch an empty span.
    ASSERT_EQ(rows.size(), size) << first;
    EXPECT_EQ(read_of(rows.front()).key, first);
    EXPECT_EQ(read_of(rows.back()).key, last);
    for (const auto& row : rows) {
      expect_registry_row(read_of(row));
      // `row` is declared const auto&, so its decltype is a const reference, and the comparison
      // must name one to match.
      constexpr bool kResolver = std::is_same_v<decltype(row), const AiResolverRow&>;
      EXPECT_EQ(read_of(row).doc.empty(), kResolver) << read_of(row).key;
    }
  };
  expect_table(ai_entities(), 47, "company", "withholding_certificates");
  expect_table(ai_metrics(), 8, "money", "tax");
  expect_table(ai_reports(), 18, "lock_history", "vat_worksheet");
  expect_table(ai_checks(), 32, "uncategorised", "three_way_mismatch");
  expect_table(ai_explains(), 3, "variance", "payslip_change");
  expect_table(ai_resolvers(), 15, "contact", "payment_run");
  for (const AiResolverRow& row : ai_resolvers()) {
    const AiEntityRow* entity = find_ai_row(ai_entities(), row.entity);
    ASSERT_NE(entity, nullptr) << row.entity;
    EXPECT_EQ(entity->kind, row.read.key) << "a resolver searches the list of its own kind";
  }
  for (const AiCheckRow& row : ai_checks()) EXPECT_EQ(row.severity, "review");
  // Dereferences the result at once, so the id must be an existing entity key.
  const auto taints = [](std::string_view id) { return find_ai_row(ai_entities(), id)->taints; };
  EXPECT_EQ(taints("company"), AiTaints::Never);
  EXPECT_EQ(taints("depreciation_runs"), AiTaints::Never);
  EXPECT_EQ(taints("attachments"), AiTaints::Always);
  EXPECT_EQ(taints("etims_purchases"), AiTaints::Always);
  EXPECT_EQ(taints("invoices"), AiTaints::ByAuthor);
}

TEST(AiReadCatalogue, FindAiRead) {
  EXPECT_EQ(find_ai_read("balances"), "money.view") << "a supporting read, not the registry grant";
  EXPECT_EQ(find_ai_read("closeChecklist"), "reports.view");
  EXPECT_EQ(find_ai_read("checkCloseChecklist"), "reports.view");
  EXPECT_EQ(find_ai_read("aiBookContext"), "");
  EXPECT_EQ(find_ai_read("explainBlocked"), "");
  // Differs from listInvoices only in its first letter: the match is case-sensitive.
  EXPECT_EQ(find_ai_read("ListInvoices"), std::nullopt);
  EXPECT_EQ(find_ai_read("postEntry"), std::nullopt);
  EXPECT_EQ(ai_entity_kind_of_method("getInvoice"), "invoice");
  EXPECT_TRUE(is_ai_report_method("agedPayables"));
  EXPECT_TRUE(is_ai_check_method("checkNetPayChangeUnusual"));
}

TEST(AiMethodGate, TableMethodsAreRegistryWrites) {
  for (const core::MethodEntry& entry : core::method_table()) {
    // Methods without a permission entry in the gate are passed over; the rule binds only those
    // that have one.
    if (!ai_method_permissions(entry.name)) continue;
    EXPECT_FALSE(is_ai_excluded_method(entry.name)) << entry.name;
  }
  EXPECT_TRUE(is_ai_excluded_method("importDatabase"));
  EXPECT_TRUE(is_ai_excluded_method("syncAnything"));
  EXPECT_TRUE(is_ai_excluded_method("decideApproval"));
  EXPECT_FALSE(is_ai_excluded_method("SetMeta"));
  // Stops the test before the next line dereferences an absent result.
  ASSERT_TRUE(ai_method_permissions("matchStatementLine"));
  EXPECT_EQ(ai_method_permissions("matchStatementLine")->size(), 2u);
}

}  // namespace
}  // namespace tavoro::db
