// The approval kind catalogue, the hooks the domains register for their kinds,
// the module tests the books install, and the line HR gives its documents.
#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "db/approvals/approvals.hpp"
#include "db/approvals/extension_record_approval.hpp"

namespace tavoro::db {
namespace {

// Answers what an approval kind is and which code serves it. Built-in kinds come from a fixed
// table, while kinds starting with "x." share one entry and one pair of hooks. The domains and the
// books install their hooks, describers, finders and module tests into function-local statics, and
// the lookups read them from there. Installation has to come before use: until then a lookup gives
// an empty answer, a fallback or an error, depending on the function.
constexpr std::string_view kExtensionRecordPrefix = "x.";

// The flag is false for exactly the kinds listed in kPeopleKinds, so a new people kind has to be
// entered in both places.
constexpr std::array kKinds{
    ApprovalKind{"leave_request", false, "Leave request", "Leave requests", "hr.view", "", ""},
    ApprovalKind{"overtime", false, "Overtime claim", "Overtime claims", "hr.view", "", ""},
    ApprovalKind{"employee_change", false, "Employee change", "Employee changes", "hr.view", "",
                 ""},
    ApprovalKind{"exit", false, "Exit", "Exits", "hr.view", "", ""},
    ApprovalKind{"job_opening", false, "Job opening", "Job openings", "hr.view", "", ""},
    ApprovalKind{"bill", true, "Bill", "Bills", "purchases.view", "purchases.edit", "purchases"},
    ApprovalKind{"purchase_order", true, "Purchase order", "Purchase orders", "purchases.view",
                 "purchases.edit", "purchase_orders"},
    ApprovalKind{"payment_run", true, "Payment run", "Payment runs", "money.view", "money.edit",
                 "payment_runs"},
    ApprovalKind{"request", true, "Request", "Requests", "", "", "requests"},
    ApprovalKind{"payroll_run", true, "Payroll run", "Payroll runs", "payroll.view", "payroll.edit",
                 "payroll"},
    ApprovalKind{"journal", true, "Journal", "Journals", "money.view", "money.edit", ""},
    ApprovalKind{"credit_note", true, "Credit note", "Credit notes", "sales.view", "sales.edit",
                 "sales"},
    ApprovalKind{"stock_adjustment", true, "Stock adjustment", "Stock adjustments", "stock.view",
                 "stock.edit", "stock"},
    ApprovalKind{"shift_swap", false, "Shift swap", "Shift swaps", "hr.view", "", ""},
    ApprovalKind{"extension_activation", true, "Feature to switch on", "Features to switch on",
                 "ext.manage", "ext.manage", "extensions"},
};

// The kind here is the bare prefix, not the one asked for: looking up "x.orders" returns an entry
// that says "x.", so a caller has to keep its own kind.
constexpr ApprovalKind kExtensionRecordKind{"x.", true, "Record", "Records", "", "", "extensions"};

constexpr std::array<std::string_view, 6> kPeopleKinds{
    "leave_request", "overtime", "employee_change", "exit", "job_opening", "shift_swap"};
constexpr std::array<std::string_view, 5> kMoneyKinds{"payment_run", "payroll_run", "journal",
                                                      "request", "credit_note"};

// Hooks are registered while the method tables are gathered, which the entry
// does once under its static initialisation before any request reads them;
// later gatherings register the same hooks again, which writes nothing. So the
// registry needs no lock, as the browser engine, which has no threads, needs.
struct HookRegistry {
  std::vector<std::pair<std::string, ApprovalHook>> hooks;
};

// A static inside a function is built on the first call, so hooks can be registered during static
// initialisation whatever order the source files are initialised in.
HookRegistry& hook_registry() {
  static HookRegistry registry;
  return registry;
}

ApprovalModuleTests& module_tests() {
  static ApprovalModuleTests tests;
  return tests;
}

PeopleApprovalDescriber& people_describer() {
  static PeopleApprovalDescriber describer = nullptr;
  return describer;
}

ManagerRouteFinder& manager_route_finder() {
  static ManagerRouteFinder finder = nullptr;
  return finder;
}

}  // namespace

std::string_view approval_status_word(ApprovalStatus status) {
  switch (status) {
    case ApprovalStatus::Draft:
      return "draft";
    case ApprovalStatus::PendingApproval:
      return "pending_approval";
    case ApprovalStatus::Approved:
      return "approved";
    case ApprovalStatus::Rejected:
      return "rejected";
    case ApprovalStatus::Withdrawn:
      return "withdrawn";
  }
  // Reached only for a value outside the enumerators; the switch has no default, so a compiler can
  // warn when a new status is left out.
  return "draft";
}

// The span views a constant array that lives as long as the program. Extension kinds are not in
// it.
std::span<const ApprovalKind> builtin_approval_kinds() {
  return kKinds;
}

core::Result<ApprovalKind> approval_kind(std::string_view kind) {
  for (const ApprovalKind& entry : kKinds) {
    if (entry.kind == kind) return entry;
  }
  // The prefix alone is enough here; whether a source of extension records is installed matters
  // only to find_approval_handler.
  if (is_extension_kind(kind)) return kExtensionRecordKind;
  return std::unexpected(core::approval_unregistered());
}

bool is_extension_kind(std::string_view kind) {
  return kind.starts_with(kExtensionRecordPrefix);
}

bool is_people_kind(std::string_view kind) {
  return std::ranges::find(kPeopleKinds, kind) != kPeopleKinds.end();
}

bool is_money_kind(std::string_view kind) {
  return std::ranges::find(kMoneyKinds, kind) != kMoneyKinds.end();
}

// Kind "bill" with id "b1" gives "approval|bill|b1".
std::string approval_submission_key(std::string_view kind, std::string_view document_id) {
  std::string key = "approval|";
  key += kind;
  key += '|';
  key += document_id;
  return key;
}

// Keeps one entry per kind: a different pair of functions for a known kind replaces the earlier
// hook in place.
void register_approval_hook(std::string_view kind, ApprovalHook hook) {
  HookRegistry& registry = hook_registry();
  const auto found = std::ranges::find(registry.hooks, kind,
                                       [](const auto& e) { return std::string_view(e.first); });
  if (found == registry.hooks.end()) {
    registry.hooks.emplace_back(std::string(kind), hook);
  } else if (found->second.describe != hook.describe || found->second.apply != hook.apply) {
    found->second = hook;
  }
}

// Returns a copy, so a caller's hook is not affected when a later registration makes the vector
// move its entries.
core::Result<ApprovalHook> find_approval_handler(std::string_view kind) {
  HookRegistry& registry = hook_registry();
  const auto found = std::ranges::find(registry.hooks, kind,
                                       [](const auto& e) { return std::string_view(e.first); });
  // Registered hooks are looked at first, so one registered under a full "x." name goes before the
  // shared pair.
  if (found != registry.hooks.end()) return found->second;
  // Every "x." kind shares one pair, there once the extension lists can hand
  // their records to approvals.
  if (is_extension_kind(kind) && extension_record_source_installed()) {
    return ApprovalHook{describe_extension_record, apply_extension_record_decision};
  }
  return std::unexpected(core::approval_unregistered());
}

FieldClasses approval_record_classes(std::string_view kind) {
  const core::Result<ApprovalHook> hook = find_approval_handler(kind);
  // A kind without a handler gets the strictest answer, every class, so the inbox shows its amount
  // only to a reader of all of them.
  return hook ? hook->record_classes : FieldClasses::every();
}

core::Result<ApprovalDocumentScope> describe_approval_document(BooksContext& books,
                                                               std::string_view kind,
                                                               std::string_view document_id) {
  const ApprovalHook hook = TAVORO_TRY(find_approval_handler(kind));
  // The whole document is described, but only its requester and branch are kept. A failure to
  // describe it is passed on.
  ApprovalDocument document = TAVORO_TRY(hook.describe(books, document_id));
  return ApprovalDocumentScope{std::move(document.requester_id), std::move(document.branch_id)};
}

void install_people_approval_describer(PeopleApprovalDescriber describer) {
  people_describer() = describer;
}

core::Result<PeopleApprovalWords> describe_people_approval(BooksContext& books,
                                                           std::string_view kind,
                                                           std::string_view document_id) {
  const PeopleApprovalDescriber describer = people_describer();
  // Without a describer the words are empty and not an error; the inbox then falls back to "People
  // document".
  if (describer == nullptr) return PeopleApprovalWords{};
  return describer(books, kind, document_id);
}

core::Status add_people_approval_words(BooksContext& books, ApprovalState& state) {
  if (!is_people_kind(state.doc_kind)) return {};
  PeopleApprovalWords words =
      TAVORO_TRY(describe_people_approval(books, state.doc_kind, state.doc_id));
  // The label is replaced, even by none, while warnings are added after those already there. A
  // second call on the same state would therefore add the warnings twice.
  state.label = std::move(words.line);
  for (std::string& warning : words.warnings) state.warnings.push_back(std::move(warning));
  return {};
}

void install_manager_route_finder(ManagerRouteFinder finder) {
  manager_route_finder() = finder;
}

core::Result<ManagerRoute> find_manager_route(BooksContext& books, std::string_view requester_id) {
  const ManagerRouteFinder finder = manager_route_finder();
  // Without a finder the route names no manager and gives the reason, so the caller gets a route
  // to HR and not a failure.
  if (finder == nullptr) return ManagerRoute{std::nullopt, "No linked manager; sent to HR"};
  return finder(books, requester_id);
}

void install_approval_module_tests(ApprovalModuleTests tests) {
  module_tests() = tests;
}

// Without the books' tests installed no module counts as on.
core::Result<bool> approval_module_enabled(BooksContext& books, std::string_view module) {
  const ApprovalModuleTests& tests = module_tests();
  if (tests.enabled == nullptr) return false;
  return tests.enabled(books, module);
}

core::Status approval_feature_enabled(BooksContext& books, std::string_view module) {
  // An empty module name passes before the installed tests are looked at, so a kind that belongs
  // to no module works without them.
  if (module.empty()) return {};
  const ApprovalModuleTests& tests = module_tests();
  // Unlike approval_module_enabled, which answers false, a missing test here is an error that
  // names the module as off.
  if (tests.feature == nullptr) return std::unexpected(core::module_off(module));
  return tests.feature(books, module);
}

}  // namespace tavoro::db
