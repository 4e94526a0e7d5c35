/*
 * Holds the catalogue carried in the program to exact counts, names and order, so a change to its
 * JSON text has to be matched here. A second test damages copies of that text and expects each
 * load to be refused with the plain storage error.
 */
#include "ext/catalogue/builtin_catalogue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ext/expr/expr_lookups.hpp"

namespace tavoro::ext {
namespace {

// Stands in for the module table that callers hand in; the loaded blocks must equal it in content
// and order.
const std::vector<BlockInfo> kTwoModules = {{"hr", "People"},
                                            {"extensions", "Your own lists and tasks"}};

TEST(BuiltinCatalogue, LoadsPinFortyFourWithTheEnginesRolesAndModules) {
  const auto catalogue = load_catalogue(kTwoModules);
  ASSERT_TRUE(catalogue) << catalogue.error().message;
  EXPECT_EQ(catalogue->catalogue, kCataloguePin);
  EXPECT_EQ(catalogue->roles,
            (std::vector<std::string>{"Owner", "Admin", "Accountant", "Sales", "Purchasing",
                                      "Store", "HR and payroll", "Approver", "Viewer", "Employee",
                                      "Setup helper", "HR"}));
  EXPECT_EQ(catalogue->blocks, kTwoModules);
  EXPECT_EQ(catalogue->tax_classes.size(), 4u);
  EXPECT_EQ(catalogue->slot_kinds.size(), 11u);
  ASSERT_EQ(catalogue->ops.size(), 44u);
  EXPECT_EQ(std::ranges::count_if(catalogue->ops, &Op::workflow), 11);
  ASSERT_EQ(catalogue->link_targets.size(), 11u);

  // The loops gather the exceptions instead of comparing whole tables, so a failure names the
  // entry that strayed. An id ending in ".*" covers a family of link targets.
  std::vector<std::string> families;
  std::vector<std::string> with_triggers;
  for (const LinkTarget& target : catalogue->link_targets) {
    if (target.id.ends_with(".*")) families.push_back(target.id);
    if (!target.triggers.empty()) with_triggers.push_back(target.id);
  }
  EXPECT_EQ(families, std::vector<std::string>{"dimension.*"});
  EXPECT_EQ(with_triggers, std::vector<std::string>{"sales.invoice"});

  std::vector<std::string> no_grant;
  std::vector<std::string> later;
  for (const Op& op : catalogue->ops) {
    EXPECT_EQ(op.major, 1) << op.name;
    EXPECT_FALSE(op.pivot) << op.name;
    if (op.permission.empty()) no_grant.push_back(op.name);
    // The number after "@" here is the pin in `since`, not the major version that follows "@" in
    // "invoices.create@1" below.
    if (op.since != 41) later.push_back(op.name + "@" + std::to_string(op.since));
  }
  EXPECT_EQ(no_grant, (std::vector<std::string>{"accounts.list", "notify.inApp"}));
  EXPECT_EQ(later, std::vector<std::string>{"stock.reverseTransfer@43"});

  const Op* create = find_catalogue_op(*catalogue, "invoices.create@1");
  ASSERT_NE(create, nullptr);
  EXPECT_EQ(create->args.size(), 9u);
  EXPECT_EQ(create->result.size(), 17u);
  EXPECT_EQ(create->creates, "sales.invoice");
  const LinkTarget* bill = find_link_target(*catalogue, "purchases.bill");
  ASSERT_NE(bill, nullptr);
  // Taken by position, so a field inserted ahead of it in the catalogue's text changes what this
  // line checks.
  EXPECT_EQ(bill->fields[2].taint, Taint::Attachment);
}

TEST(BuiltinCatalogue, AnUnreadableTextIsAStorageError) {
  std::string extra_member(builtin_catalogue_text());
  // Put right after the first brace, the member leaves the JSON well formed, so the unknown name
  // alone must cause the refusal.
  extra_member.insert(extra_member.find('{') + 1, R"("extra": 1,)");
  std::string extra_op_member(builtin_catalogue_text());
  // Does the same one level down, inside an op. The search needs the text to spell the member with
  // exactly one space after the colon; without a hit, `insert` would throw.
  extra_op_member.insert(extra_op_member.find(R"("name": "contacts.list")"), R"("note": "x", )");
  for (const std::string& text : {extra_member, extra_op_member, std::string("{")}) {
    const auto loaded = load_catalogue_text(text, kTwoModules);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), core::storage_error());
  }
}

}  // namespace
}  // namespace tavoro::ext
