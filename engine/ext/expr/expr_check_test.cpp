/*
 * Runs expressions written as JSON through `type_expression` against a small hand-built manifest
 * and catalogue, and compares the type, findings, fields read and marks that come back. The
 * fixture's `check` builds a new context for each expression and clears the findings after it, but
 * carries the lookup count on, so the expressions of one test count as one workflow. Several tests
 * point into the manifest and catalogue by index, so the order in which the builders add entries
 * matters. The last two tests call the type rules and the catalogue finders directly.
 */
#include "ext/expr/expr_check.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "ext/expr/expr_lookups.hpp"

namespace tavoro::ext {
namespace {

// Passing no class builds a field whose `field_class` is empty, which differs from one marked
// General.
Field field_of(std::string key, FieldType type, std::optional<FieldClass> field_class) {
  Field field;
  field.key = std::move(key);
  field.type = type;
  field.field_class = field_class;
  return field;
}

// The link itself is General, so a MASKED_IN_EXPR finding on a path through it comes from the
// field at the far end.
Field link_to(std::string key, std::string to) {
  Field field = field_of(std::move(key), FieldType::Link, FieldClass::General);
  field.to = std::move(to);
  return field;
}

Manifest fleet_manifest() {
  Manifest manifest;
  RecordType trip;
  trip.type = "x.fleet.trip";
  trip.fields.push_back(field_of("status", FieldType::Text, FieldClass::General));
  trip.fields.push_back(field_of("total", FieldType::Money, FieldClass::General));
  // A Cost field of the record itself raises no masking finding: multiplying `total` by `fuel`
  // expects the type finding alone.
  trip.fields.push_back(field_of("fuel", FieldType::Money, FieldClass::Cost));
  Field litres = field_of("litres", FieldType::Quantity, FieldClass::General);
  // The scale becomes part of the type: this field reads as quantity<2>.
  litres.scale = 2;
  trip.fields.push_back(litres);
  // Reading an Identity field of the record itself gives a finding but keeps the type text; the
  // same class behind a link gives any.
  trip.fields.push_back(field_of("driver_id", FieldType::Text, FieldClass::Identity));
  trip.fields.push_back(field_of("receipt", FieldType::Attachment, FieldClass::General));
  Field audit = field_of("audit", FieldType::Text, FieldClass::General);
  // Being a system field, it can be read in an expression yet does not show up in `fields_read`.
  audit.system = true;
  trip.fields.push_back(audit);
  // The three links end in different places: a catalogue target with that exact id, another record
  // type of this manifest, and a target covered by the family "dimension.*".
  trip.fields.push_back(link_to("customer", "contacts.customer"));
  trip.fields.push_back(link_to("vehicle", "x.fleet.vehicle"));
  trip.fields.push_back(link_to("branch", "dimension.branch"));
  trip.fields.push_back(field_of("day", FieldType::Date, FieldClass::General));
  RecordType vehicle;
  vehicle.type = "x.fleet.vehicle";
  vehicle.fields.push_back(field_of("plate", FieldType::Text, FieldClass::General));
  // A missing class is not taken as general, so reading this field over the vehicle link expects
  // MASKED_IN_EXPR.
  vehicle.fields.push_back(field_of("owner", FieldType::Text, std::nullopt));
  // The trip must stay first: the fixture takes `records[0]` as what `$record` means.
  manifest.records = {trip, vehicle};
  const auto param = [](std::string id, ParamType type) {
    Param p;
    p.id = std::move(id);
    p.type = type;
    return p;
  };
  // `qty` has no scale of its own, so adding it to `litres` takes over that field's and gives
  // quantity<2>.
  manifest.params = {param("rate", ParamType::Percent), param("count", ParamType::Count),
                     param("qty", ParamType::Quantity)};
  Slot approver;
  approver.id = "approver";
  approver.kind = "ref<person>";
  // This kind lacks the ref<...> wrapping, so `$slot.loose` is expected as ref<?>, where
  // `$slot.approver` gives ref<person>.
  Slot loose;
  loose.id = "loose";
  loose.kind = "person";
  manifest.slots = {approver, loose};
  // `contacts.create` is in the catalogue but not listed here, which is why the lookup test
  // expects SCOPE_MISSING for it.
  manifest.scopes = {"contacts.get@1", "budgets.remaining@1"};
  return manifest;
}

// `figure` marks a value the engine computes; it ends up as `engine_figure` on an expression that
// reads it, and arithmetic on it is reported.
OpResult result_field(std::string name, OpValueType type, bool figure) {
  OpResult result;
  result.name = std::move(name);
  result.type = type;
  result.figure = figure;
  return result;
}

Op op_of(std::string name, OpClass op_class, std::vector<OpResult> result) {
  Op op;
  op.name = std::move(name);
  // With every op at major 1, "contacts.get@1" finds its op and "contacts.get@2" does not.
  op.major = 1;
  op.op_class = op_class;
  op.result = std::move(result);
  return op;
}

TargetField target_field(std::string key, OpValueType type, std::string field_class) {
  TargetField field;
  field.key = std::move(key);
  field.type = type;
  field.field_class = std::move(field_class);
  return field;
}

// Tests rely on these positions: `ops[0]` is `contacts.get`, `ops[3]` is `invoices.create` and
// `link_targets[1]` is the dimension family.
Capabilities small_catalogue() {
  Capabilities catalogue;
  LinkTarget customer;
  customer.id = "contacts.customer";
  customer.fields = {target_field("name", OpValueType::Text, "general"),
                     target_field("phone", OpValueType::Text, "identity")};
  LinkTarget dimension;
  dimension.id = "dimension.*";
  dimension.fields = {target_field("code", OpValueType::Text, "general")};
  catalogue.link_targets = {customer, dimension};
  Op invoices = op_of("invoices.create", OpClass::Draft,
                      {result_field("total", OpValueType::Money, true),
                       result_field("number", OpValueType::Text, false)});
  // Gives the call step `inv` a type of its own: `$steps.inv` without a field is a
  // ref<sales.invoice>.
  invoices.creates = "sales.invoice";
  catalogue.ops = {
      op_of("contacts.get", OpClass::Look, {result_field("name", OpValueType::Text, false)}),
      op_of("contacts.create", OpClass::Setup, {result_field("name", OpValueType::Text, false)}),
      op_of("budgets.remaining", OpClass::Look,
            {result_field("remaining", OpValueType::Money, true)}),
      invoices,
  };
  return catalogue;
}

// The outcome flattened to plain strings and flags, so a case can state it literally and a
// mismatch prints readably.
struct Checked {
  std::string type;
  std::vector<std::string> findings;  // "CODE pointer: message"
  std::vector<std::string> fields_read;
  bool engine_figure = false;
  bool tainted = false;
};

// GoogleTest makes a new fixture object for each test, so the lookup count starts at zero in each
// and grows across the `check` calls inside it.
class ExprChecking : public ::testing::Test {
 protected:
  // With `rounded` set, the expression is also judged as a value used as it stands, the way a
  // condition or an argument is; otherwise unrounded money at the top goes unreported.
  Checked check(std::string_view text, bool rounded = false) {
    // The context refers to the fixture's manifest, catalogue and findings instead of owning them,
    // so the findings of the check land in `findings_`.
    ExprContext context{manifest_, catalogue_, findings_, &manifest_.records[0], {}, 0};
    // One step of each kind: `mk` creates a record, `inv` calls an op and `note` does neither, so
    // `$steps.note` names a known step that still has no output to read.
    context.steps["mk"] = StepOutput{nullptr, std::string("x.fleet.vehicle")};
    context.steps["inv"] = StepOutput{&catalogue_.ops[3], std::nullopt};
    context.steps["note"] = StepOutput{};
    // Restores the count left by the previous call; it is saved again after the check, which is
    // how the limit per workflow can be reached over several calls.
    context.lookups = lookups_;
    const core::Json value = core::parse_json(text);
    const TypedExpr typed = type_expression(context, value, "/when");
    if (rounded) check_rounded(findings_, typed, "/when");
    lookups_ = context.lookups;
    Checked checked{
        type_text(typed.type), {}, typed.fields_read, typed.engine_figure, typed.taint.has_value()};
    for (const Finding& f : findings_) {
      checked.findings.push_back(std::string(f.code()) + " " + f.pointer + ": " + f.message);
    }
    // Without this the next call would report these findings again beside its own.
    findings_.clear();
    return checked;
  }

  Manifest manifest_ = fleet_manifest();
  Capabilities catalogue_ = small_catalogue();
  std::vector<Finding> findings_;
  std::size_t lookups_ = 0;
};

using Findings = std::vector<std::string>;

// Multiplying money by a percent or a number gives moneyraw, which `round` turns back into money.
// Adding moneyraw to money reports both the missing rounding, at the operand, and the mixed types,
// at the operator. After a type finding the arithmetic operators yield any, while `gt`, `not`,
// `daysBetween`, `round` and `concat` keep the type they always give, so the expression around
// them can still be checked.
TEST_F(ExprChecking, OperatorTypesAndTheirFindings) {
  struct Case {
    std::string_view expression;
    std::string_view type;
    Findings findings;
  };
  // Several cases differ in one detail. Against money, "0.00" passes and "0.0" is reported as a
  // literal amount. Null may stand on the right of `eq` but not on the left. An object with an
  // unknown key, or with two keys, is no operator but a plain object, so the literals inside it
  // raise nothing. Impossible dates and malformed numbers in a list are plain text.
  const Case cases[] = {
      {R"({"eq": ["$record.status", "open"]})", "boolean", {}},
      {R"({"eq": ["$record.total", 100]})",
       "boolean",
       {"LITERAL_RATE /when/eq/1: Literal amount `100`."}},
      {R"({"gt": ["$record.total", "0.00"]})", "boolean", {}},
      {R"({"gt": ["$record.total", "0.0"]})",
       "boolean",
       {"LITERAL_RATE /when/gt/1: Literal amount `0.0`."}},
      {R"({"gt": ["$record.status", "$record.total"]})",
       "boolean",
       {"EXPR_TYPE /when/gt: Expression types do not fit: `gt` orders text against money."}},
      {R"({"mul": ["$record.total", "$param.rate"]})", "moneyraw", {}},
      {R"({"round": {"mul": ["$record.total", "$param.rate"]}})", "money", {}},
      {R"({"add": [{"mul": ["$record.total", "$param.rate"]}, "$record.total"]})",
       "any",
       {"ROUND_MISSING /when/add/0: `mul/div` result is not rounded.",
        "EXPR_TYPE /when/add: Expression types do not fit: `add` mixes moneyraw and money."}},
      {R"({"mul": ["$record.total", "$record.fuel"]})",
       "any",
       {"EXPR_TYPE /when/mul: Expression types do not fit: `mul` of money and money."}},
      {R"({"mul": ["$param.count", "$record.total"]})", "moneyraw", {}},
      {R"({"div": ["$param.count", "$record.total"]})",
       "any",
       {"EXPR_TYPE /when/div: Expression types do not fit: `div` of number and money."}},
      {R"({"div": ["$param.count", "$param.rate"]})", "number", {}},
      {R"({"add": [1, "$record.litres"]})",
       "quantity<2>",
       {"LITERAL_RATE /when/add/0: Literal amount `1`."}},
      {R"({"add": ["$param.qty", "$record.litres"]})", "quantity<2>", {}},
      {R"({"eq": ["$record.total", null]})", "boolean", {}},
      {R"({"eq": [null, "$record.total"]})",
       "boolean",
       {"EXPR_TYPE /when/eq: Expression types do not fit: `eq` compares null with money."}},
      {R"({"not": [true, 1]})",
       "boolean",
       {"LITERAL_RATE /when/not/1: Literal amount `1`.",
        "EXPR_TYPE /when/not/1: Expression types do not fit: `not` takes booleans, got numlit."}},
      {R"({"in": ["$record.state", ["draft", "sent"]]})", "boolean", {}},
      {R"({"in": ["$record.state", 5]})",
       "boolean",
       {"LITERAL_RATE /when/in/1: Literal amount `5`.",
        "EXPR_TYPE /when/in: Expression types do not fit: `in` needs a list."}},
      {R"({"add": [1]})",
       "any",
       {"LITERAL_RATE /when/add/0: Literal amount `1`.",
        "EXPR_TYPE /when/add: Expression types do not fit: `add` takes 2 operands, got 1."}},
      {R"({"daysBetween": [{"today": null}]})",
       "number",
       {"EXPR_TYPE /when/daysBetween: Expression types do not fit: `daysBetween` takes 2 "
        "operands, got 1."}},
      {R"({"daysBetween": ["$record.day", "$record.status"]})",
       "number",
       {"EXPR_TYPE /when/daysBetween: Expression types do not fit: `daysBetween` takes two "
        "dates."}},
      {R"({"round": ["$record.total", "$record.total"]})",
       "money",
       {"EXPR_TYPE /when/round: Expression types do not fit: `round` takes one money value."}},
      {R"({"round": "$record.status"})",
       "money",
       {"EXPR_TYPE /when/round: Expression types do not fit: `round` takes one money value."}},
      {R"({"concat": ["Trip ", "$record.dims", "$record.total"]})",
       "text",
       {"EXPR_TYPE /when/concat/1: Expression types do not fit: `concat` cannot print dims."}},
      {R"({"exists": "$record.total"})", "boolean", {}},
      {R"({"foo": {"eq": 1}})", "object", {}},
      {R"({"eq": ["$record.status", "open"], "ne": [1, 2]})", "object", {}},
      {R"(["2024-13-01", "12.", "1.2.3", "2024-02-30"])", "list", {}},
      {R"({"eq": ["-12", "0012.50"]})",
       "boolean",
       {"LITERAL_RATE /when/eq/0: Literal amount `-12`.",
        "LITERAL_RATE /when/eq/1: Literal amount `0012.50`."}},
      {R"({"gt": ["$record.day", "2024-02-30"]})", "boolean", {}},
      {"1e2", "numlit", {"LITERAL_RATE /when: Literal amount `100`."}},
      {"-0.0", "numlit", {}},
  };
  for (const Case& c : cases) {
    const Checked checked = check(c.expression);
    EXPECT_EQ(checked.type, c.type) << c.expression;
    // The whole list is compared, so order counts: findings on operands come before the one on
    // their operator, as LITERAL_RATE at /when/not/1 precedes EXPR_TYPE there.
    EXPECT_EQ(checked.findings, c.findings) << c.expression;
  }
}

// Names such as `id`, `number`, `createdBy` and `dims` resolve on the record although
// `fleet_manifest` declares no such fields. A part too many after a field is reported as a second
// link hop even where the field is no link, as in `$record.total.x`.
TEST_F(ExprChecking, ReferencesResolveAgainstTheManifestCatalogueAndSteps) {
  struct Case {
    std::string_view reference;
    std::string_view type;
    Findings findings;
  };
  // `$steps.mk.total` fails because `mk` makes a vehicle, and `total` belongs to the trip. An
  // unknown step and a step without output give the same finding.
  const Case cases[] = {
      {"$record", "record<x.fleet.trip>", {}},
      {"$record.id", "ref<x.fleet.trip>", {}},
      {"$record.number", "text", {}},
      {"$record.createdBy", "ref<person>", {}},
      {"$record.dims", "dims", {}},
      {"$record.nothing", "any", {"REF_UNRESOLVED /when: `$record.nothing` does not resolve."}},
      {"$record.driver_id",
       "text",
       {"MASKED_IN_EXPR /when: `$record.driver_id` would expose a masked or non-general field."}},
      {"$record.customer.phone",
       "any",
       {"MASKED_IN_EXPR /when: `$record.customer.phone` would expose a masked or non-general "
        "field."}},
      {"$record.customer.name", "text", {}},
      {"$record.customer.email",
       "any",
       {"REF_UNRESOLVED /when: `$record.customer.email` does not resolve."}},
      {"$record.customer.name.x",
       "any",
       {"LINK_DEREF_DEPTH /when: `$record.customer.name.x` follows more than one link."}},
      {"$record.total.x",
       "any",
       {"LINK_DEREF_DEPTH /when: `$record.total.x` follows more than one link."}},
      {"$record.vehicle.plate", "text", {}},
      {"$record.vehicle.owner",
       "any",
       {"MASKED_IN_EXPR /when: `$record.vehicle.owner` would expose a masked or non-general "
        "field."}},
      {"$record.branch.code", "text", {}},
      {"$record.receipt", "ref<attachment>", {}},
      {"$param.rate", "percent", {}},
      {"$param.rate.x", "any", {"REF_UNRESOLVED /when: `$param.rate.x` does not resolve."}},
      {"$param.none", "any", {"REF_UNRESOLVED /when: `$param.none` does not resolve."}},
      {"$slot.approver", "ref<person>", {}},
      {"$slot.loose", "ref<?>", {}},
      {"$error.code", "text", {}},
      {"$error.message", "any", {"REF_UNRESOLVED /when: `$error.message` does not resolve."}},
      {"$steps.mk", "record<x.fleet.vehicle>", {}},
      {"$steps.mk.id", "ref<x.fleet.vehicle>", {}},
      {"$steps.mk.total", "any", {"REF_UNRESOLVED /when: `$steps.mk.total` does not resolve."}},
      {"$steps.inv", "ref<sales.invoice>", {}},
      {"$steps.inv.number", "text", {}},
      {"$steps.note", "any", {"REF_UNRESOLVED /when: `$steps.note` does not resolve."}},
      {"$steps.gone", "any", {"REF_UNRESOLVED /when: `$steps.gone` does not resolve."}},
      {"$", "any", {"REF_UNRESOLVED /when: `$` does not resolve."}},
  };
  for (const Case& c : cases) {
    // The added quotes make the reference a JSON string, which is a whole expression by itself, so
    // its findings point at /when.
    const Checked checked = check("\"" + std::string(c.reference) + "\"");
    EXPECT_EQ(checked.type, c.type) << c.reference;
    EXPECT_EQ(checked.findings, c.findings) << c.reference;
  }
  const Checked linked = check(
      R"({"concat": ["$record.status", "$record.audit", "$record.vehicle.plate", "$record.status"]})");
  // `audit` is left out as a system field, the read of the vehicle's `plate` is listed under the
  // link field `vehicle`, and `status` appears twice because repeats are kept.
  EXPECT_EQ(linked.fields_read, (std::vector<std::string>{"status", "vehicle", "status"}));
  EXPECT_TRUE(check(R"({"eq": ["$record.receipt", "$record.receipt"]})").findings.empty());
  // Comparing two attachments leaves the result without taint, while `exists` on the same field
  // keeps it, though both are boolean.
  EXPECT_FALSE(check(R"({"eq": ["$record.receipt", "$record.receipt"]})").tainted);
  EXPECT_TRUE(check(R"({"exists": "$record.receipt"})").tainted);
  EXPECT_TRUE(check("\"$steps.inv.total\"").engine_figure);
}

TEST_F(ExprChecking, LookupsAreReadOpsInScopeAndAtMostFiveAWorkflow) {
  EXPECT_EQ(check(R"({"lookup": {"op": "contacts.get@1", "field": "name"}})").findings, Findings{});
  EXPECT_EQ(check(R"({"lookup": {"op": "contacts.get@1", "field": "name"}})").type, "text");
  // Without a major version the op is not found, so there is no result field to take a type from
  // and the lookup becomes any.
  const Checked no_major = check(R"({"lookup": {"op": "contacts.get", "field": "name"}})");
  EXPECT_EQ(no_major.type, "any");
  EXPECT_EQ(no_major.findings,
            Findings{"UNKNOWN_OP /when/lookup/op: Op `contacts.get` is not callable here."});
  // Here the op is found, so the lookup keeps the field's type, text, while being reported twice:
  // once for not being a read op and once for missing from `scopes`.
  const Checked setup = check(R"({"lookup": {"op": "contacts.create@1", "field": "name"}})");
  EXPECT_EQ(setup.type, "text");
  EXPECT_EQ(setup.findings,
            (Findings{"UNKNOWN_OP /when/lookup/op: Op `contacts.create@1 is not a read op` is not "
                      "callable here.",
                      "SCOPE_MISSING /when/lookup/op: Op `contacts.create@1` is used but not in "
                      "`scopes`."}));
  EXPECT_EQ(check(R"({"lookup": {"op": "contacts.get@1", "field": "nick"}})").findings,
            Findings{"REF_UNRESOLVED /when/lookup/field: `contacts.get@1 result `nick`` does not "
                     "resolve."});
  // Five lookup checks have run by now, as many as one workflow may hold, so none of them drew a
  // finding for their number.
  lookups_ = 0;  // a new workflow
  // Both operands are money and the types fit, so the result stays money; the finding is about
  // computing with a figure that belongs to the engine. This lookup is the first of the new
  // workflow.
  const Checked figure = check(
      R"({"sub": [{"lookup": {"op": "budgets.remaining@1", "field": "remaining"}}, "$record.total"]})");
  EXPECT_EQ(figure.type, "money");
  EXPECT_EQ(figure.findings,
            Findings{"ENGINE_FIGURE /when/sub: `arithmetic on an engine figure` is computed by the "
                     "engine."});
  // Starts at 2 because the budget lookup above was the first; after the round with 5 the workflow
  // is at its limit without a finding.
  for (int i = 2; i <= 5; ++i) {
    EXPECT_EQ(check(R"({"lookup": {"op": "contacts.get@1", "field": "name"}})").findings.size(),
              0u);
  }
  // The sixth and the seventh are each one too many.
  const Checked sixth = check(R"({"lookup": {"op": "contacts.get@1", "field": "name"}})");
  EXPECT_EQ(sixth.findings,
            Findings{"BLOCK_TOO_LARGE /when/lookup: The block is too large: more than 5 lookups in "
                     "one workflow."});
  EXPECT_EQ(check(R"({"lookup": {"op": "contacts.get@1", "field": "name"}})").findings.size(), 1u);
}

TEST_F(ExprChecking, DepthAndSizeAreBoundedWithFindings) {
  std::string deep = "true";
  // The outermost list is at depth 0, so eight lists put `true` at depth 8, the deepest level
  // still accepted.
  for (int i = 0; i < 8; ++i) deep = "[" + deep + "]";
  EXPECT_EQ(check(deep).findings, Findings{});
  // One more list moves `true` to depth 9; the nine zeros in the pointer are the steps down to it.
  const Checked too_deep = check("[" + deep + "]");
  EXPECT_EQ(too_deep.findings,
            Findings{"BLOCK_TOO_LARGE /when/0/0/0/0/0/0/0/0/0: The block is too large: expression "
                     "deeper than 8."});
  // Nothing inside the refused node is looked at.
  std::string hidden = R"({"eq": ["$nothing", 5]})";
  // Nine lists place the `eq` object itself at the refused depth, so its unresolvable reference
  // and its literal 5 add nothing to the single finding.
  for (int i = 0; i < 9; ++i) hidden = "[" + hidden + "]";
  EXPECT_EQ(check(hidden).findings.size(), 1u);
  // A stack-breaking depth is refused at its ninth level, however deep it goes.
  std::string very_deep(100000, '[');
  very_deep += std::string(100000, ']');
  EXPECT_EQ(check(very_deep).findings.size(), 1u);
  // 199 elements from the loop and the last one make 200, and the list around them is a node too,
  // which gives the 201 in the finding. It is reported once, at the root.
  std::string wide = "[";
  for (int i = 0; i < 199; ++i) wide += "true,";
  wide += "true]";
  EXPECT_EQ(check(wide).findings,
            Findings{"BLOCK_TOO_LARGE /when: The block is too large: expression has 201 nodes, the "
                     "limit is 200."});
}

// The first expression appears in the operator table without a finding; it gets one here because
// `check` is told that the value is used as it stands.
TEST_F(ExprChecking, UnroundedMoneyUsedAsItStandsIsFlagged) {
  EXPECT_EQ(check(R"({"mul": ["$record.total", "$param.rate"]})", true).findings,
            Findings{"ROUND_MISSING /when: `mul/div` result is not rounded."});
  EXPECT_EQ(check(R"({"round": {"div": ["$record.total", "$param.count"]}})", true).findings,
            Findings{});
}

TEST(ExprTypes, AcceptanceIsNotSymmetric) {
  const ExprType money = ExprType::of(ExprTypeKind::Money);
  const ExprType literal = ExprType::of(ExprTypeKind::NumLit);
  // The first argument is the type wanted and the second the one offered: a number literal fits
  // where money is wanted, but money does not fit where a literal is.
  EXPECT_TRUE(type_accepts(money, literal));
  EXPECT_FALSE(type_accepts(literal, money));
  // The family takes ids that go on after the dot, so "dimension" alone is refused.
  EXPECT_TRUE(type_accepts(ExprType::ref("dimension.*"), ExprType::ref("dimension.branch")));
  EXPECT_FALSE(type_accepts(ExprType::ref("dimension.*"), ExprType::ref("dimension")));
  // A whole record fits where a reference to its type is wanted.
  EXPECT_TRUE(type_accepts(ExprType::ref("x.fleet.trip"), ExprType::record("x.fleet.trip")));
  // A reference of unknown kind does not pass for a person, whereas a value typed Any, further
  // down, does fit text.
  EXPECT_FALSE(type_accepts(ExprType::ref("person"), ExprType::ref("?")));
  EXPECT_FALSE(type_accepts(ExprType::ref("person"), literal));
  // A quantity without a scale fits one with two decimals, but two known scales must agree.
  // `same_type` is stricter and tells the unscaled one apart.
  EXPECT_TRUE(type_accepts(ExprType::quantity(2), ExprType::quantity(std::nullopt)));
  EXPECT_FALSE(type_accepts(ExprType::quantity(2), ExprType::quantity(3)));
  EXPECT_FALSE(type_accepts(ExprType::quantity(2), money));
  EXPECT_TRUE(type_accepts(ExprType::of(ExprTypeKind::Text), ExprType::of(ExprTypeKind::Any)));
  EXPECT_FALSE(same_type(ExprType::quantity(2), ExprType::quantity(std::nullopt)));
  // `expr_type_name` keeps the capitals of the kind, while `type_text` gives the lower-case form
  // seen in findings.
  EXPECT_EQ(expr_type_name(ExprTypeKind::PriceBasis), "PriceBasis");
  EXPECT_EQ(type_text(ExprType::of(ExprTypeKind::TaxClass)), "taxclass");
}

TEST(ExprLookups, CatalogueOpsLinkTargetsAndSlotKinds) {
  const Capabilities catalogue = small_catalogue();
  // Compares addresses: the finders return a pointer into the catalogue and no copy, so the
  // catalogue has to outlive the result.
  EXPECT_EQ(find_catalogue_op(catalogue, "contacts.get@1"), &catalogue.ops[0]);
  EXPECT_EQ(find_catalogue_op(catalogue, "contacts.get@+1"), &catalogue.ops[0]);
  // The version must be a whole number with nothing after it. 65537 is 65536 + 1, so narrowed to
  // 16 bits it would pass for major 1; it has to be refused instead.
  for (const std::string_view missing :
       {"contacts.get", "contacts.get@", "contacts.get@+", "contacts.get@2", "contacts.get@-1",
        "contacts.get@65537", "contacts.get@1x"}) {
    EXPECT_EQ(find_catalogue_op(catalogue, missing), nullptr) << missing;
  }
  EXPECT_EQ(find_link_target(catalogue, "dimension.branch"), &catalogue.link_targets[1]);
  // The family needs at least one character after its dot, and "dimensions" has no dot at all.
  EXPECT_EQ(find_link_target(catalogue, "dimension."), nullptr);
  EXPECT_EQ(find_link_target(catalogue, "dimensions"), nullptr);
  EXPECT_EQ(parse_ref_kind("ref<person>"), "person");
  EXPECT_EQ(parse_ref_kind("person"), std::nullopt);
  // Both the opening "ref<" and the closing ">" are required before the kind between them is
  // returned.
  EXPECT_EQ(parse_ref_kind("ref<person"), std::nullopt);
}

}  // namespace
}  // namespace tavoro::ext
