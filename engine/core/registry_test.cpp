/*
 * Pins the constant registry tables, so that an accidental change to a row, grant or role fails a
 * test. Rows are tallied by kind, permission, module and fact against fixed numbers, then each row
 * is checked for form and for agreement between its facts. The grant and role tests check order as
 * well as content, because roles are compared by position in the grant table. Adding a method
 * means updating the tallies it falls under, along with kMethodCount.
 */
#include "core/registry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace tavoro::core {
namespace {

// Module switch ids; a registry row may name only these.
constexpr std::string_view kModuleIds[] = {
    "hr",          "self_service", "leave",           "attendance",   "final_dues",    "discipline",
    "performance", "training",     "recruitment",     "safety",       "sales",         "quotes",
    "recurring",   "purchases",    "purchase_orders", "payment_runs", "withholding",   "stock",
    "locations",   "dimensions",   "payroll",         "assets",       "budgets",       "approvals",
    "requests",    "etims",        "reconciliation",  "ai",           "consolidation", "extensions",
};

// Tallies the rows by whatever text `key` returns. A value that no row has gets no entry at all,
// so comparing whole maps also catches a missing or unexpected key, not just a wrong number.
template <class Key>
std::map<std::string, int> count_rows(Key key) {
  std::map<std::string, int> counts;
  for (const MethodEntry& entry : method_table()) ++counts[std::string(key(entry))];
  return counts;
}

bool holds(std::span<const std::string_view> list, std::string_view item) {
  return std::ranges::find(list, item) != list.end();
}

TEST(Registry, RowCountsPerKind) {
  const auto counts = count_rows([](const MethodEntry& e) {
    switch (e.kind) {
      case MethodKind::Read:
        return "Read";
      case MethodKind::Write:
        return "Write";
      case MethodKind::Admin:
        return "Admin";
      case MethodKind::LocalOnly:
        return "LocalOnly";
    }
    // Reached only by a kind outside the four cases; the "?" key is not in the expected map, so
    // such a row fails the test.
    return "?";
  });
  // The four numbers add up to 799, which is kMethodCount, so a new row changes one of them as
  // well as the total.
  const std::map<std::string, int> expected{
      {"Read", 419}, {"Write", 347}, {"Admin", 23}, {"LocalOnly", 10}};
  EXPECT_EQ(counts, expected);
  EXPECT_EQ(method_table().size(), kMethodCount);
}

TEST(Registry, RowCountsPerPermission) {
  // The empty key counts the methods that need no grant. The other 32 keys are the grants except
  // "api.manage", which no row may ask for. The numbers add up to 799.
  const std::map<std::string, int> expected{
      {"", 117},
      {"hr.edit", 80},
      {"hr.view", 66},
      {"money.edit", 53},
      {"money.view", 39},
      {"payroll.view", 37},
      {"sales.view", 34},
      {"sales.edit", 33},
      {"purchases.view", 30},
      {"settings.edit", 26},
      {"reports.view", 25},
      {"stock.view", 25},
      {"payroll.edit", 24},
      {"purchases.edit", 21},
      {"attendance.record", 21},
      {"tax.view", 21},
      {"stock.edit", 18},
      {"ext.use", 18},
      {"assets.view", 13},
      {"requests.create", 12},
      {"tax.edit", 13},
      {"assets.edit", 11},
      {"hr.sensitive", 10},
      {"budgets.view", 7},
      {"team.manage", 8},
      {"approvals.approve", 7},
      {"etims.sign", 7},
      {"ext.manage", 6},
      {"budgets.edit", 5},
      {"approvals.manage", 4},
      {"people.edit", 3},
      {"books.close", 3},
      {"people.view", 2},
  };
  EXPECT_EQ(count_rows([](const MethodEntry& e) { return e.permission; }), expected);
}

TEST(Registry, RowCountsPerModule) {
  // The empty key counts rows tied to no module, and each of the 30 ids in kModuleIds has at least
  // one row. These also add up to 799, since a row names one module or none.
  const std::map<std::string, int> expected{
      {"", 110},
      {"ai", 42},
      {"approvals", 22},
      {"assets", 24},
      {"attendance", 30},
      {"budgets", 12},
      {"consolidation", 6},
      {"dimensions", 4},
      {"discipline", 8},
      {"etims", 29},
      {"extensions", 26},
      {"final_dues", 6},
      {"hr", 69},
      {"leave", 26},
      {"locations", 18},
      {"payment_runs", 18},
      {"payroll", 50},
      {"performance", 13},
      {"purchase_orders", 17},
      {"purchases", 30},
      {"quotes", 8},
      {"reconciliation", 25},
      {"recruitment", 20},
      {"recurring", 5},
      {"requests", 18},
      {"safety", 15},
      {"sales", 50},
      {"self_service", 46},
      {"stock", 24},
      {"training", 13},
      {"withholding", 15},
  };
  EXPECT_EQ(count_rows([](const MethodEntry& e) { return e.module; }), expected);
}

TEST(Registry, EveryRowIsWellFormedAndFoundByItsOwnName) {
  // The empty test comes first because name[0] may not be read on an empty view. Digits are
  // accepted after the first letter; underscores, dots and spaces are not.
  const auto is_lower_camel = [](std::string_view name) {
    return !name.empty() && name[0] >= 'a' && name[0] <= 'z' &&
           std::ranges::all_of(name, [](char c) {
             return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
  };
  for (const MethodEntry& entry : method_table()) {
    EXPECT_TRUE(is_lower_camel(entry.name)) << entry.name;
    // Finding a different row with the same name would mean a duplicate.
    EXPECT_EQ(find_method(entry.name), &entry) << entry.name;
    EXPECT_TRUE(entry.permission.empty() || holds(grant_names(), entry.permission))
        << entry.name << " " << entry.permission;
    EXPECT_TRUE(entry.module.empty() || holds(kModuleIds, entry.module))
        << entry.name << " " << entry.module;
    // "api.manage" is a real grant, so the check against grant_names() would let it through; this
    // line keeps it off the rows.
    EXPECT_NE(entry.permission, "api.manage") << entry.name;
  }
}

TEST(Registry, LookupIsExact) {
  struct Case {
    std::string_view name;
    bool found;
    std::string_view permission;
    std::string_view module;
    MethodKind kind;
  };
  using enum MethodKind;
  // The misses differ from a real name by case, a space at either end, or a lost last letter. The
  // final one passes its length, 11, explicitly: built from the bare literal, the view would stop
  // at the zero byte and hold the 10 letters of "getInvoice", which is found.
  const Case cases[] = {
      {"getInvoice", true, "sales.view", "sales", Read},
      {"aiExecute", true, "", "ai", LocalOnly},
      {"wfDrain", true, "", "extensions", LocalOnly},
      {"setMeta", true, "settings.edit", "", Admin},
      {"batch", true, "", "", Read},
      {"postEntry", true, "money.edit", "", Write},
      {"GetInvoice", false, "", "", Read},
      {"getInvoice ", false, "", "", Read},
      {" getInvoice", false, "", "", Read},
      {"getInvoic", false, "", "", Read},
      {"", false, "", "", Read},
      {"wfDryRun", false, "", "", Read},
      {std::string_view("getInvoice\0", 11), false, "", "", Read},
  };
  for (const Case& c : cases) {
    const MethodEntry* entry = find_method(c.name);
    ASSERT_EQ(entry != nullptr, c.found) << '"' << c.name << '"';
    // For a miss, the permission, module and kind in the case are only fillers and are not
    // compared.
    if (!entry) continue;
    EXPECT_EQ(entry->name, c.name);
    EXPECT_EQ(entry->permission, c.permission) << c.name;
    EXPECT_EQ(entry->module, c.module) << c.name;
    EXPECT_EQ(entry->kind, c.kind) << c.name;
  }
}

TEST(Registry, LocalOnlyMethodsAreTheDevicesOwn) {
  // A set ignores table order, so moving these rows is harmless, while a method that becomes
  // LocalOnly or stops being so shows up by name.
  std::set<std::string_view> local_only;
  for (const MethodEntry& entry : method_table()) {
    if (entry.kind == MethodKind::LocalOnly) local_only.insert(entry.name);
  }
  const std::set<std::string_view> expected{
      "exportDatabase", "importDatabase", "syncTurnOn", "syncTurnOff", "syncKey",
      "syncRead",       "syncAck",        "syncApply",  "wfDrain",     "aiExecute"};
  EXPECT_EQ(local_only, expected);
}

TEST(Grants, TableInOrderWithLabels) {
  const auto labels = grant_labels();
  ASSERT_EQ(labels.size(), kGrantCount);
  EXPECT_EQ(labels.front().grant, "hr.view");
  EXPECT_EQ(labels.front().label, "View people records");
  EXPECT_EQ(labels[2].label, "See ID, health, family and case details");
  EXPECT_EQ(labels[29].label, "Use your own lists and tasks");
  EXPECT_EQ(labels.back().grant, "etims.sign");
  EXPECT_EQ(labels.back().label, "Run the linked eTIMS station");

  const auto names = grant_names();
  ASSERT_EQ(names.size(), kGrantCount);
  for (std::size_t i = 0; i < kGrantCount; ++i) EXPECT_EQ(names[i], labels[i].grant);
  // Repeated names would collapse in the set and leave it smaller than kGrantCount.
  EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), kGrantCount);
}

TEST(Grants, BuiltinRolesInOrder) {
  struct Expected {
    std::string_view name;
    std::size_t grant_count;
  };
  // Owner's 32 and Admin's 31 follow from the grant table's 33, so a grant added before its last
  // two raises both.
  const Expected expected[] = {
      {"Owner", 32},     {"Admin", 31},   {"Accountant", 24},    {"Sales", 6},
      {"Purchasing", 6}, {"Store", 4},    {"HR and payroll", 9}, {"Approver", 11},
      {"Viewer", 9},     {"Employee", 1}, {"Setup helper", 2},   {"HR", 5},
  };
  const auto roles = builtin_roles();
  // The loop indexes `expected` by role, so the sizes must match before it starts; ASSERT leaves
  // the test if they don't.
  ASSERT_EQ(roles.size(), std::size(expected));
  const auto names = grant_names();
  for (std::size_t i = 0; i < roles.size(); ++i) {
    EXPECT_EQ(roles[i].name, expected[i].name);
    EXPECT_EQ(roles[i].grants.size(), expected[i].grant_count) << roles[i].name;
    // Each role lists real grants, once each, in grant table order.
    std::ptrdiff_t previous = -1;
    for (std::string_view grant : roles[i].grants) {
      // A name that isn't a grant is found at the end, position 33, and fails the first check.
      // "Setup helper" gives 29 then 30 and passes; a repeated grant would give the same position
      // twice and fail the second check, as would a pair in the wrong order. Starting from -1 lets
      // position 0 pass.
      const auto at = std::ranges::find(names, grant) - names.begin();
      EXPECT_LT(at, static_cast<std::ptrdiff_t>(kGrantCount)) << roles[i].name << " " << grant;
      EXPECT_GT(at, previous) << roles[i].name << " " << grant;
      previous = at;
    }
  }
}

TEST(Grants, OwnerAndAdminLackOnlyTheirExcludedGrants) {
  // Picked by position, which BuiltinRolesInOrder ties to the names.
  const BuiltinRole& owner = builtin_roles()[0];
  const BuiltinRole& admin = builtin_roles()[1];
  EXPECT_FALSE(holds(owner.grants, "etims.sign"));
  EXPECT_TRUE(holds(owner.grants, "api.manage"));
  EXPECT_FALSE(holds(admin.grants, "api.manage"));
  EXPECT_FALSE(holds(admin.grants, "etims.sign"));
  EXPECT_TRUE(holds(admin.grants, "team.manage"));
  EXPECT_TRUE(holds(grant_names(), "etims.sign"));
}

// How many rows carry each fact: each column replaced a fixed list of methods, so
// a row gaining or losing a fact shows here.
TEST(RegistryFacts, RowCountsPerFact) {
  struct Case {
    MethodFact fact;
    int rows;
  };
  // A row may carry several facts or none, so these numbers are not meant to add up to
  // kMethodCount.
  const Case cases[] = {
      {MethodFact::Batchable, 82},        {MethodFact::TillFree, 11},
      {MethodFact::BranchOpen, 34},       {MethodFact::HostServed, 5},
      {MethodFact::NoArgument, 17},       {MethodFact::OneArgument, 28},
      {MethodFact::AiCeiling, 35},        {MethodFact::AiFree, 22},
      {MethodFact::AiOwnGrant, 9},        {MethodFact::AiWhileOff, 2},
      {MethodFact::ApiSurface, 39},       {MethodFact::ExtensionSurface, 10},
      {MethodFact::PrincipalCeiling, 22},
  };
  for (const Case& c : cases) {
    const auto rows =
        std::ranges::count_if(method_table(), [&](const MethodEntry& e) { return e.has(c.fact); });
    // The failure message shows the fact as its bit value: 64 stands for AiCeiling, which is 1
    // shifted by 6.
    EXPECT_EQ(rows, c.rows) << static_cast<int>(c.fact);
  }
}

// The rules the columns must keep between them.
TEST(RegistryFacts, ColumnsAgreeWithTheirRules) {
  // has() tests one bit at a time, so nothing in the type stops a row from combining facts that
  // contradict each other. These checks are what keeps them apart.
  for (const MethodEntry& e : method_table()) {
    // A method open to the assistant is not above its ceiling.
    if (e.has(MethodFact::AiFree) || e.has(MethodFact::AiOwnGrant)) {
      EXPECT_FALSE(e.has(MethodFact::AiCeiling)) << e.name;
    }
    // The own-grant rows have a grant to check.
    if (e.has(MethodFact::AiOwnGrant)) {
      EXPECT_FALSE(e.permission.empty()) << e.name;
    }
    // Extensions reach a subset of what api keys reach.
    if (e.has(MethodFact::ExtensionSurface)) {
      EXPECT_TRUE(e.has(MethodFact::ApiSurface)) << e.name;
    }
    // The argument limits are rules of the self-service methods (which need no
    // grant: the caller's own employee record decides), one limit per method.
    if (e.has(MethodFact::NoArgument) || e.has(MethodFact::OneArgument)) {
      EXPECT_TRUE(e.permission.empty()) << e.name;
      EXPECT_FALSE(e.has(MethodFact::NoArgument) && e.has(MethodFact::OneArgument)) << e.name;
    }
  }
  // A batch can't be a step of another batch. The lookup is used without a null test because
  // LookupIsExact already expects this row.
  EXPECT_FALSE(find_method("batch")->has(MethodFact::Batchable));
  EXPECT_TRUE(method_has("getInvoice", MethodFact::Batchable));
  // Unknown names, the empty one included, must answer false.
  EXPECT_FALSE(method_has("GetInvoice", MethodFact::Batchable));
  EXPECT_FALSE(method_has("", MethodFact::TillFree));
}

}  // namespace
}  // namespace tavoro::core
