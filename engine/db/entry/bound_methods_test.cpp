// The domains' bindings against the registry and the command groups' orders:
// every body is reachable under a registry name, once, and every other registry
// name stays "Unknown database request" without touching the book.
#include "db/entry/bound_methods.hpp"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "core/registry.hpp"
#include "db/base/testing/books_fixture.hpp"
#include "db/entry/command_group.hpp"
#include "db/entry/groups/group_table.hpp"

namespace tavoro::db {
namespace {

// Gathers the names of the eleven group orders into a set, so the first test can ask whether some
// group lists a name. A new group's order has to be added here too, or names bound for that group
// alone fail the test.
std::set<std::string_view> names_in_group_orders() {
  std::set<std::string_view> listed;
  for (auto order :
       {assistant_and_approvals_method_order(), purchases_assets_payments_method_order(),
        books_tax_sales_payroll_method_order(), stock_sync_group_method_order(),
        hr_directory_method_order(), hr_time_method_order(), hr_people_process_method_order(),
        hr_recruitment_exit_method_order(), till_method_order(), extension_method_order(),
        workflow_method_order()}) {
    for (std::string_view name : names_in_order(order)) listed.insert(name);
  }
  return listed;
}

// Walks the tables themselves and not bound_body, because the index keeps one row per name and
// would hide a repeat.
TEST(Bindings, EveryBoundNameIsARegistryRowListedByAGroupAndBoundOnce) {
  const std::set<std::string_view> listed = names_in_group_orders();
  std::map<std::string_view, std::string_view> bound_by;
  for (const DomainBindings& domain : domain_bindings()) {
    for (const BindingTable& table : domain.tables) {
      for (const MethodBinding& row : table) {
        EXPECT_NE(row.body, nullptr) << row.name;
        EXPECT_NE(core::find_method(row.name), nullptr) << row.name << " is not in the registry";
        EXPECT_TRUE(listed.contains(row.name)) << row.name << " is in no group's order";
        // When the name is taken, try_emplace hands back the earlier entry, so the message can
        // name both domains: a name in base and then in entry is reported as bound by base and
        // entry.
        const auto [first, inserted] = bound_by.try_emplace(row.name, domain.domain);
        EXPECT_TRUE(inserted) << row.name << " is bound by " << first->second << " and "
                              << domain.domain;
      }
    }
  }
  EXPECT_FALSE(bound_by.empty());
}

// The text route runs no workflows and redacts nothing: a text form is bound
// only beside the tree body of a Read.
TEST(Bindings, OnlyReadsHaveATextForm) {
  std::size_t with_text = 0;
  for (const DomainBindings& domain : domain_bindings()) {
    for (const BindingTable& table : domain.tables) {
      for (const MethodBinding& row : table) {
        if (row.raw == nullptr) continue;
        ++with_text;
        const core::MethodEntry* entry = core::find_method(row.name);
        // Stops the test on a missing registry row, since the next check dereferences the entry.
        ASSERT_NE(entry, nullptr) << row.name;
        EXPECT_EQ(entry->kind, core::MethodKind::Read) << row.name;
        EXPECT_EQ(bound_raw_body(row.name), row.raw) << row.name;
      }
    }
  }
  // Without this count the test would also pass on tables that bind no text form.
  EXPECT_GT(with_text, 0u);
}

class UnboundMethods : public test_support::BooksTest {};

TEST_F(UnboundMethods, EveryRegistryNameWithoutABodyIsNoGroupsToServe) {
  std::size_t unbound = 0;
  for (const core::MethodEntry& entry : core::method_table()) {
    if (bound_body(entry.name) != nullptr) continue;
    ++unbound;
    for (const CommandGroup& group : command_groups()) {
      // An unbound name must come back from every group as a success holding nothing. That is what
      // lets offer_to_command_groups run past the last group and answer with the unknown request
      // error.
      const GroupOutcome outcome = group.serve(*ctx, entry.name, {});
      ASSERT_TRUE(outcome) << entry.name << ": " << outcome.error().message;
      EXPECT_FALSE(outcome->has_value()) << group.name << " served " << entry.name;
    }
  }
  EXPECT_GT(unbound, 0u);
}

}  // namespace
}  // namespace tavoro::db
