#include "db/ai/read_catalogue.hpp"

#include <gtest/gtest.h>

#include "core/registry.hpp"
#include "db/ai/assistant_gate.hpp"

namespace tavoro::db {
namespace {

void expect_registry_row(const AiReadRow& row) {
  const core::MethodEntry* entry = core::find_method(row.method);
  ASSERT_NE(entry, nullptr) << row.method;
  EXPECT_EQ(entry->permission, row.permission) << row.method;
  EXPECT_EQ(entry->module, row.block) << row.method;
}

// The catalogue repeats each method's registry grant and module; a row that
// drifts from the registry would gate the assistant differently from the app.
TEST(AiReadCatalogue, EveryRowMatchesTheRegistry) {
  for (const AiEntityRow& row : ai_entities()) expect_registry_row(row.read);
  for (auto rows : {ai_metrics(), ai_reports(), ai_checks(), ai_explains(), ai_resolvers()}) {
    for (const AiReadRow& row : rows) expect_registry_row(row);
  }
}

TEST(AiReadCatalogue, FindAiRead) {
  EXPECT_EQ(find_ai_read("balances"), "money.view") << "a supporting read, not the registry grant";
  EXPECT_EQ(find_ai_read("closeChecklist"), "reports.view");
  EXPECT_EQ(find_ai_read("checkCloseChecklist"), "reports.view");
  EXPECT_EQ(find_ai_read("aiBookContext"), "");
  EXPECT_EQ(find_ai_read("explainBlocked"), "");
  EXPECT_EQ(find_ai_read("ListInvoices"), std::nullopt);
  EXPECT_EQ(find_ai_read("postEntry"), std::nullopt);
  EXPECT_EQ(ai_entity_kind_of_method("getInvoice"), "invoice");
  EXPECT_TRUE(is_ai_report_method("agedPayables"));
  EXPECT_TRUE(is_ai_check_method("checkNetPayChangeUnusual"));
}

TEST(AiMethodGate, TableMethodsAreRegistryWrites) {
  for (const core::MethodEntry& entry : core::method_table()) {
    if (!ai_method_permissions(entry.name)) continue;
    EXPECT_FALSE(is_ai_excluded_method(entry.name)) << entry.name;
  }
  EXPECT_TRUE(is_ai_excluded_method("importDatabase"));
  EXPECT_TRUE(is_ai_excluded_method("syncAnything"));
  EXPECT_TRUE(is_ai_excluded_method("decideApproval"));
  EXPECT_FALSE(is_ai_excluded_method("SetMeta"));
  ASSERT_TRUE(ai_method_permissions("matchStatementLine"));
  EXPECT_EQ(ai_method_permissions("matchStatementLine")->size(), 2u);
}

}  // namespace
}  // namespace tavoro::db
