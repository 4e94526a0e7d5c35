/*
 * Checks the surface op table and the lookups and predicates built on it against the core method
 * registry. The table tests walk the rows to prove rules that hold across them, then pin chosen
 * rows and totals to exact values, so a changed row shows up here as a failed expectation. Two
 * small helpers fetch an op or an argument rule by name for those spot checks. The remaining tests
 * feed accepted and rejected inputs to name lookup, event keys, reference families and the
 * extension guards.
 */
#include "db/entry/surface_op.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "core/registry.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Takes the full name with its major, such as "items.list@1". The name must be in the table,
// because the result is dereferenced to return a reference.
const SurfaceOp& op(std::string_view name) {
  const SurfaceOp* found = find_surface_op(name);
  EXPECT_NE(found, nullptr) << name;
  return *found;
}

// Works for nested line rules as well as for an op's own arguments, since both are spans of the
// same type.
const SurfaceArg& rule(std::span<const SurfaceArg> rules, std::string_view name) {
  const auto found = std::ranges::find(rules, name, &SurfaceArg::name);
  EXPECT_NE(found, rules.end()) << name;
  return *found;
}

TEST(SurfaceOpTable, RowsInTableOrder) {
  const auto ops = surface_ops();
  // Fatal on a wrong size, so the fixed index 16 below is not read from a shorter table.
  ASSERT_EQ(ops.size(), kSurfaceOpCount);
  EXPECT_EQ(surface_op_name(ops.front()), "contacts.list@1");
  EXPECT_EQ(surface_op_name(ops[16]), "sales.checkout@1");
  EXPECT_EQ(surface_op_name(ops.back()), "notify.inApp@1");
  std::set<std::string> names;
  // insert reports false in second for a name already seen, so this fails on the first repeated
  // name and major.
  for (const SurfaceOp& row : ops) EXPECT_TRUE(names.insert(surface_op_name(row)).second);
}

TEST(SurfaceOpTable, EveryMethodIsARegistryRow) {
  for (const SurfaceOp& row : surface_ops()) {
    // The one row without a registry method; its method must stay empty, and the lookup below is
    // skipped for it.
    if (row.name == "notify.inApp") {
      EXPECT_TRUE(row.method.empty());
      continue;
    }
    EXPECT_NE(core::find_method(row.method), nullptr) << row.name << " " << row.method;
  }
}

TEST(SurfaceOpTable, RowsAreConsistent) {
  std::size_t workflow_steps = 0;
  std::size_t replaying = 0;
  for (const SurfaceOp& row : surface_ops()) {
    const bool list = row.shape == SurfaceShape::List;
    // Sort keys and list shape must come together: paging orders rows by these keys, and a cursor
    // is made from them.
    EXPECT_EQ(list, !row.list_keys.empty()) << row.name;
    EXPECT_TRUE(row.update_field.empty() || list) << row.name;
    // An undo entry is itself a full op name with its major, because find_surface_op rejects a
    // bare name.
    EXPECT_TRUE(row.undo.empty() || find_surface_op(row.undo) != nullptr) << row.name;
    if (has_surface(row, kWorkflowStepSurface)) ++workflow_steps;
    if (row.replays_by_external_ref) ++replaying;
    std::set<std::string_view> names;
    for (const SurfaceArg& arg : row.args) {
      EXPECT_TRUE(names.insert(arg.name).second) << row.name << " " << arg.name;
      EXPECT_TRUE(arg.position >= 1 && arg.position <= 3) << row.name;
      // Nested rules exist exactly when the argument is a list of lines, and allowed values
      // exactly when it is a choice.
      EXPECT_EQ(arg.kind == SurfaceArgKind::Lines, !arg.nested.empty()) << row.name;
      EXPECT_EQ(arg.kind == SurfaceArgKind::OneOf, !arg.allowed.empty()) << row.name;
    }
  }
  // Totals over the whole table; adding or removing a workflow step or a replaying op means
  // updating these numbers.
  EXPECT_EQ(workflow_steps, 11u);
  EXPECT_EQ(replaying, 7u);
  EXPECT_EQ(op("items.list@1").update_field, "updatedAt");
  EXPECT_EQ(op("creditNotes.list@1").update_field, "createdAt");
  for (std::string_view name :
       {"invoices.list@1", "bills.list@1", "reports.profitAndLoss@1", "reports.vatSummary@1"}) {
    EXPECT_EQ(op(name).range_limit_days, 366u) << name;
  }
}

TEST(SurfaceOpTable, RulesCarryNamesDefaultsAndPlacement) {
  const auto& create = op("invoices.create@1");
  EXPECT_EQ(rule(create.args, "date").method_name, "issueDate");
  EXPECT_TRUE(rule(create.args, "date").required);
  EXPECT_EQ(rule(create.args, "dueDate").default_kind, SurfaceDefault::Member);
  EXPECT_EQ(rule(create.args, "customerId").role, SurfaceRole::Party);
  EXPECT_TRUE(rule(create.args, "total").computed);
  // Stops the test unless there is exactly one fixed value, as the next line indexes it.
  ASSERT_EQ(create.fixed.size(), 1u);
  EXPECT_EQ(create.fixed[0].method_name, "draft");
  EXPECT_EQ(op("expenses.record@1").fixed[0].text, "out");

  const auto& bill_lines = rule(op("bills.create@1").args, "lines").nested;
  EXPECT_EQ(rule(bill_lines, "quantity").default_kind, SurfaceDefault::One);
  EXPECT_EQ(rule(bill_lines, "amount").kind, SurfaceArgKind::LineAmount);
  EXPECT_EQ(rule(bill_lines, "dims").kind, SurfaceArgKind::DimsAsIds);
  const auto& credit_lines = rule(op("creditNotes.create@1").args, "lines").nested;
  // An empty method_name is expected for this rule, unlike "date" above, which maps to
  // "issueDate".
  EXPECT_TRUE(rule(credit_lines, "taxClass").method_name.empty());

  const auto& issue = op("invoices.issue@1");
  EXPECT_EQ(rule(issue.args, "invoiceId").placement, SurfacePlacement::Whole);
  EXPECT_EQ(rule(issue.args, "note").position, 2);
  EXPECT_EQ(rule(op("contacts.get@1").args, "id").placement, SurfacePlacement::Lookup);
}

// Lookup is exact and case-sensitive, and the major must be plain digits to the end. 65537 is
// 65536 + 1, so a parser that wrapped to sixteen bits would read it as 1 and wrongly find the row.
TEST(FindSurfaceOp, NeedsNameAndSixteenBitMajor) {
  for (std::string_view name : {"contacts.list", "contacts.list@2", "contacts.list@",
                                "contacts.list@1x", "contacts.list@-1", "contacts.list@+1",
                                "contacts.list@65537", "Contacts.list@1", "@1", ""}) {
    EXPECT_EQ(find_surface_op(name), nullptr) << name;
  }
  const SurfaceOp* notify = find_surface_op("notify.inApp@1");
  ASSERT_NE(notify, nullptr);
  EXPECT_TRUE(notify->method.empty());
  EXPECT_EQ(notify->shape, SurfaceShape::None);
}

// Runs over the complete method registry, so the set comparison fails both when a listed method
// stops raising the key and when another one starts to.
TEST(SurfaceEventKey, OnlyInvoiceMakingMethodsRaiseIt) {
  std::set<std::string_view> raising;
  for (const core::MethodEntry& entry : core::method_table()) {
    if (const auto key = surface_event_key(entry.name)) {
      EXPECT_EQ(*key, "sales.invoice");
      raising.insert(entry.name);
    }
  }
  EXPECT_EQ(raising,
            (std::set<std::string_view>{"createInvoice", "issueInvoice", "salesCheckout"}));
  EXPECT_EQ(surface_event_key("createCreditNote"), std::nullopt);
  EXPECT_EQ(surface_event_key(""), std::nullopt);
}

// The segment before the dot is matched whole: "supplierPayments" has no family although
// "payments" does. "sales" shares the invoice family.
TEST(SurfaceRefFamily, FromTheFirstSegment) {
  const std::vector<std::pair<std::string_view, std::optional<std::string_view>>> cases = {
      {"invoices.get@1", "invoice"},    {"sales.checkout@1", "invoice"},
      {"payments.list@1", "payment"},   {"creditNotes.create@1", "creditNote"},
      {"bills.void@1", "bill"},         {"contacts.get@1", "contact"},
      {"items.update@1", "item"},       {"supplierPayments.record@1", std::nullopt},
      {"stock.levels@1", std::nullopt}, {"notify.inApp@1", std::nullopt},
  };
  for (const auto& [name, family] : cases) EXPECT_EQ(surface_ref_family(op(name)), family) << name;
}

TEST(ExtensionGuardPredicates, ExtRecordMethods) {
  for (std::string_view method :
       {"xrCreate", "xrUpdate", "xrGet", "xrList", "xrTransition", "xrSubmit", "xrDiscard"}) {
    EXPECT_TRUE(is_ext_record_method(method)) << method;
  }
  for (std::string_view method : {"xrcreate", "xrDelete", "listContacts", ""}) {
    EXPECT_FALSE(is_ext_record_method(method)) << method;
  }
}

// Both spellings of the key count, at any depth in arrays and objects. The value must be a string
// that starts with "xr:" once leading spaces and letter case are ignored, so "inv:xr:abc" passes
// as unreserved, and so does a bare string outside such a key.
TEST(ExtensionGuardPredicates, ReservedSourceRefAtAnyDepth) {
  const std::vector<std::pair<std::string_view, bool>> cases = {
      {R"({"sourceRef":"xr:abc"})", true},
      {R"({"source_ref":"  XR:abc"})", true},
      {R"({"lines":[{"x":1},{"meta":{"sourceRef":"Xr:1"}}]})", true},
      {R"([[{"sourceRef":"xr:"}]])", true},
      {R"({"sourceRef":"xr-abc"})", false},
      {R"({"sourceRef":"inv:xr:abc"})", false},
      {R"({"sourceRef":{"sourceRef":1}})", false},
      {R"({"ref":"xr:abc"})", false},
      {R"("xr:abc")", false},
  };
  for (const auto& [text, reserved] : cases) {
    EXPECT_EQ(value_has_reserved_source_ref(core::parse_json(text)), reserved) << text;
  }
  const std::vector<Json> args = {Json("a"), core::parse_json(R"({"source_ref":"xr:1"})")};
  EXPECT_TRUE(carries_reserved_source_ref(args));
  // first(1) keeps just the plain text "a", showing that the second argument alone caused the
  // match above.
  EXPECT_FALSE(carries_reserved_source_ref(std::span(args).first(1)));
}

}  // namespace
}  // namespace tavoro::db
