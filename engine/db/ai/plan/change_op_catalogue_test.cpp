/*
 * Pins the catalogue table to the operation variants and checks both ways of looking into it, by
 * operation name and by older method name. The first test ties row order, names and lookup
 * together. The others check the columns where rows differ and the mapping from direct methods.
 */
#include "db/ai/plan/change_op_catalogue.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "changes/change_operation.hpp"
#include "changes/preview_record.hpp"
#include "db/base/modules.hpp"

namespace tavoro::db {
namespace {

TEST(ChangeOpCatalogue, OneRowPerOperationInVariantOrderFoundByExactName) {
  const auto table = change_op_table();
  // The loop indexes change_op_words() by the table's size, so a size mismatch has to end the test
  // here.
  ASSERT_EQ(table.size(), changes::kChangeOperationCount);
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].op, changes::change_op_words()[i]);
    // Comparing addresses shows that the lookup hands out the table's own row. It would also
    // expose a name used by two rows, since one lookup can't return both.
    EXPECT_EQ(find_change_op(table[i].op), &table[i]);
  }
  // This differs from "invoice.create" by one capital letter, which is enough to miss.
  EXPECT_EQ(find_change_op("Invoice.create"), nullptr);
  EXPECT_EQ(find_change_op("createInvoice"), nullptr);
}

TEST(ChangeOpCatalogue, ModulesGrantsAndClassesWhereTheyDiffer) {
  std::vector<std::string> by_effect;
  std::vector<std::string> core_books;
  for (const ChangeOpEntry& row : change_op_table()) {
    // Names are gathered in table order, so the expected lists below depend on the order of the
    // rows as well as their content.
    if (row.action_class == kClassByEffect) by_effect.emplace_back(row.op);
    if (row.module.empty()) core_books.emplace_back(row.op);
    EXPECT_FALSE(row.permissions.empty()) << row.op;
    // Every module a row names is one the books can switch.
    if (!row.module.empty()) {
      EXPECT_NE(find_module_def(row.module), nullptr) << row.module;
    }
  }
  EXPECT_EQ(by_effect, (std::vector<std::string>{"invoice.create", "invoice.issue"}));
  EXPECT_EQ(core_books,
            (std::vector<std::string>{"journal.create", "transaction.create", "transaction.update",
                                      "transaction.void", "transaction.split", "transfer.pair",
                                      "contact.create", "contact.update"}));
  const ChangeOpEntry* payment = find_change_op("invoice.record_payment");
  ASSERT_NE(payment, nullptr);
  // Spans have no equality operator, hence the copies. The order of the grants counts too:
  // sales.edit comes before money.edit.
  EXPECT_EQ(std::vector<std::string_view>(payment->permissions.begin(), payment->permissions.end()),
            (std::vector<std::string_view>{"sales.edit", "money.edit"}));
  EXPECT_EQ(find_change_op("bill.pay")->action_class, changes::AiActionClass::MoneyOut);
  EXPECT_EQ(find_change_op("payment_run.file")->action_class, changes::AiActionClass::Send);
  EXPECT_EQ(find_change_op("categorise")->module, "reconciliation");
}

TEST(ChangeOpCatalogue, TheOlderDirectMethodsNameOneOperationEach) {
  // The last two cases must find nothing: an assistant method that stands for no single operation,
  // and an operation name passed where a method name is expected.
  const std::pair<std::string_view, std::optional<std::string_view>> kCases[] = {
      {"aiCategorise", "categorise"},
      {"aiUpdateTransaction", "transaction.update"},
      {"aiSplitTransaction", "transaction.split"},
      {"aiCreateContact", "contact.create"},
      {"aiUpdateContact", "contact.update"},
      {"aiChangeSave", std::nullopt},
      {"categorise", std::nullopt},
  };
  for (const auto& [method, op] : kCases) EXPECT_EQ(legacy_ai_method_op(method), op) << method;
}

}  // namespace
}  // namespace tavoro::db
