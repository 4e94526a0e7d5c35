// The registry rows and the grant and role tables. All of it is constant data laid
// out by the compiler, so nothing runs at start-up and nothing is ever allocated.
#include "core/registry.hpp"

#include <array>
#include <iterator>

namespace tavoro::core {
namespace {

using enum MethodKind;
using enum MethodFact;

// The include drops the rows in as initializers, so their order there is the order of the scan and
// of method_table(). The array lives as long as the program, so the row pointers and spans handed
// out below stay valid.
constexpr MethodEntry kMethods[] = {
#include "core/registry_table.inc"
};
// The array takes its size from the rows, so adding or removing one without changing kMethodCount
// stops the build.
static_assert(std::size(kMethods) == kMethodCount);

// The order carries meaning: Owner and Admin are cut from the front of this table, and the
// registry test expects every role to list its grants in this order. A new grant that both should
// hold goes before "api.manage"; one placed last would shift both cuts.
constexpr GrantLabel kGrantLabels[] = {
    {"hr.view", "View people records"},
    {"hr.edit", "Edit people records"},
    {"hr.sensitive", "See ID, health, family and case details"},
    {"attendance.record", "Record attendance"},
    {"sales.view", "View sales"},
    {"sales.edit", "Edit sales"},
    {"purchases.view", "View purchases"},
    {"purchases.edit", "Edit purchases"},
    {"money.view", "View money"},
    {"money.edit", "Edit money"},
    {"stock.view", "View stock"},
    {"stock.edit", "Edit stock"},
    {"people.view", "View people"},
    {"people.edit", "Edit people"},
    {"payroll.view", "View payroll"},
    {"payroll.edit", "Edit payroll"},
    {"assets.view", "View assets"},
    {"assets.edit", "Edit assets"},
    {"budgets.view", "View budgets"},
    {"budgets.edit", "Edit budgets"},
    {"reports.view", "View reports"},
    {"tax.view", "View tax"},
    {"tax.edit", "Edit tax"},
    {"approvals.approve", "Approve documents"},
    {"approvals.manage", "Set approval rules"},
    {"requests.create", "Create requests"},
    {"books.close", "Close books"},
    {"settings.edit", "Edit settings"},
    {"team.manage", "Manage team"},
    {"ext.use", "Use your own lists and tasks"},
    {"ext.manage", "Set up your own lists and tasks"},
    {"api.manage", "Manage developer access"},
    {"etims.sign", "Run the linked eTIMS station"},
};
// Without this check, a row beyond kGrantCount would be left out of kGrantNames, whose loop stops
// at that count.
static_assert(std::size(kGrantLabels) == kGrantCount);

// A role holds a span of bare names, which can't be taken from the name and label pairs, so the
// names are copied once into an array of their own at compile time.
constexpr std::array<std::string_view, kGrantCount> kGrantNames = [] {
  std::array<std::string_view, kGrantCount> names{};
  for (std::size_t i = 0; i < kGrantCount; ++i) names[i] = kGrantLabels[i].grant;
  return names;
}();

// Owner and Admin are prefixes of the grant table: the two grants they lack close
// it (Owner lacks the station grant, Admin developer access as well).
constexpr std::size_t kOwnerGrantCount = kGrantCount - 1;
// With 33 grants this is 31, so Admin gets indexes 0 to 30. Index 31 is "api.manage", which
// Owner's 32 still take in, and index 32 is "etims.sign".
constexpr std::size_t kAdminGrantCount = kGrantCount - 2;
// The first index past each prefix must be the grant that role lacks, so a reordered table end
// fails here instead of quietly widening a role.
static_assert(kGrantNames[kAdminGrantCount] == "api.manage");
static_assert(kGrantNames[kOwnerGrantCount] == "etims.sign");

// The role lists are plain strings that the compiler doesn't match against the grant table. The
// registry test does that: each must be a known grant, listed once and in table order.
constexpr std::string_view kAccountantGrants[] = {
    "hr.view",           "sales.view",      "sales.edit",   "purchases.view", "purchases.edit",
    "money.view",        "money.edit",      "stock.view",   "stock.edit",     "people.view",
    "people.edit",       "payroll.view",    "payroll.edit", "assets.view",    "assets.edit",
    "budgets.view",      "budgets.edit",    "reports.view", "tax.view",       "tax.edit",
    "approvals.approve", "requests.create", "books.close",  "settings.edit",
};
constexpr std::string_view kSalesGrants[] = {
    "sales.view", "sales.edit", "stock.view", "people.view", "reports.view", "requests.create",
};
constexpr std::string_view kPurchasingGrants[] = {
    "purchases.view", "purchases.edit", "stock.view",
    "stock.edit",     "people.view",    "requests.create",
};
constexpr std::string_view kStoreGrants[] = {
    "attendance.record",
    "stock.view",
    "stock.edit",
    "requests.create",
};
// Holds all of kHrGrants plus viewing and editing of people and payroll.
constexpr std::string_view kHrAndPayrollGrants[] = {
    "hr.view",     "hr.edit",      "hr.sensitive", "attendance.record", "people.view",
    "people.edit", "payroll.view", "payroll.edit", "requests.create",
};
// The nine grants of kViewerGrants, with approving documents and creating requests added.
constexpr std::string_view kApproverGrants[] = {
    "sales.view",  "purchases.view",    "money.view",      "stock.view",
    "people.view", "assets.view",       "budgets.view",    "reports.view",
    "tax.view",    "approvals.approve", "requests.create",
};
constexpr std::string_view kViewerGrants[] = {
    "sales.view",  "purchases.view", "money.view",   "stock.view", "people.view",
    "assets.view", "budgets.view",   "reports.view", "tax.view",
};
constexpr std::string_view kEmployeeGrants[] = {"requests.create"};
constexpr std::string_view kSetupHelperGrants[] = {"ext.use", "ext.manage"};
constexpr std::string_view kHrGrants[] = {
    "hr.view", "hr.edit", "hr.sensitive", "attendance.record", "requests.create",
};

// Each row only points at its array, and first<N>() cuts a view without copying. The test reads
// Owner at index 0 and Admin at index 1, so the order is part of the contract.
constexpr BuiltinRole kRoles[] = {
    {"Owner", std::span(kGrantNames).first<kOwnerGrantCount>()},
    {"Admin", std::span(kGrantNames).first<kAdminGrantCount>()},
    {"Accountant", kAccountantGrants},
    {"Sales", kSalesGrants},
    {"Purchasing", kPurchasingGrants},
    {"Store", kStoreGrants},
    {"HR and payroll", kHrAndPayrollGrants},
    {"Approver", kApproverGrants},
    {"Viewer", kViewerGrants},
    {"Employee", kEmployeeGrants},
    {"Setup helper", kSetupHelperGrants},
    {"HR", kHrGrants},
};
static_assert(std::size(kRoles) == kBuiltinRoleCount);

}  // namespace

const MethodEntry* find_method(std::string_view name) {
  // A linear scan is enough: the table is small and the names are unique.
  for (const MethodEntry& entry : kMethods) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// The null test must come first: a name with no row answers false and the row is never read.
bool method_has(std::string_view name, MethodFact fact) {
  const MethodEntry* entry = find_method(name);
  return entry != nullptr && entry->has(fact);
}

std::span<const MethodEntry> method_table() {
  return kMethods;
}

std::span<const GrantLabel> grant_labels() {
  return kGrantLabels;
}

std::span<const std::string_view> grant_names() {
  return kGrantNames;
}

std::span<const BuiltinRole> builtin_roles() {
  return kRoles;
}

}  // namespace tavoro::core
