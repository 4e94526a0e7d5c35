/*
 * Runs argument checks on hand-written call steps and compares the complete list of findings, in
 * order, with the expected one. The fixture reads one small manifest and the built-in catalogue; a
 * case names an op, the approval state and the arguments as JSON text, and `check` turns what was
 * found into rows of strings. Whole rows are compared, so a finding that is added, lost or
 * reordered fails the case. The last test skips call arguments and hands a ready-made typed value
 * straight to the value policy.
 */
#include "ext/validate/types/call_args.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/json_text.hpp"
#include "ext/catalogue/builtin_catalogue.hpp"
#include "ext/validate/policy/value_policy.hpp"
#include "ext/validate/validation_context.hpp"

namespace tavoro::ext {
namespace {

using core::Json;

// Expected pointers name these fields by position: `note` is 0, `supplier` 1, `cost` 2, `spent` 3,
// `went_on` 4 and `legs` 5, so inserting or moving a field shifts the `/records/0/fields/N` rows
// below. `cost` and `went_on` are material while `note`, `supplier` and `spent` are not, which
// lets the cases tell a materiality finding from an approval one. Inside `legs`, `amount` is a
// date, `tax` is a figure the engine computes and `colur` matches no line argument, so a single
// lines value sets off several findings.
constexpr std::string_view kTripManifest = R"({
  "manifest": 1, "id": "x.fleet", "version": "1.0.0", "catalogue": 44, "name": "Fleet",
  "summary": "Trips", "place": "Home",
  "params": [{"id": "vat", "type": "taxClass", "default": "standard"},
             {"id": "basis", "type": "priceBasis", "default": "exclusive"},
             {"id": "fuel", "type": "money", "default": "10.00"}],
  "records": [{
    "type": "x.fleet.trip", "label": {"one": "Trip", "many": "Trips"},
    "permissions": {"view": "x.fleet.view", "edit": "x.fleet.edit"}, "display": "note",
    "fields": [
      {"key": "note", "type": "text", "class": "general"},
      {"key": "supplier", "type": "link", "to": "contacts.supplier", "class": "general"},
      {"key": "cost", "type": "money", "class": "general", "material": true},
      {"key": "spent", "type": "money", "class": "general"},
      {"key": "went_on", "type": "date", "class": "general", "material": true},
      {"key": "legs", "type": "lines", "class": "general", "fields": [
        {"key": "description", "type": "text", "class": "general"},
        {"key": "amount", "type": "date", "class": "general"},
        {"key": "tax", "type": "money", "class": "general"},
        {"key": "colur", "type": "text", "class": "general"}]}]}]
})";

// The views point at string literals, so a case owns nothing but its expected rows. `args` is JSON
// text that must parse, because `check` takes the parsed value without looking for an error.
struct CallCase {
  std::string_view name;
  std::string_view op;
  bool approved;
  std::string_view args;
  std::vector<std::vector<std::string>> findings;  // code, pointer, message (and hint)
};

class CallArgs : public ::testing::Test {
 protected:
  // Calls the argument check directly, without the other validation stages or their ordering and
  // cap. The rows therefore keep repeats and come out in the order the check added them.
  std::vector<std::vector<std::string>> check(const CallCase& c) {
    std::vector<Finding> findings;
    // The context writes into the local `findings`, which must stay alive until the rows are
    // built. `record` points at the manifest's first record type, and that is what `$record.…` in
    // the arguments resolves against.
    ExprContext expr{.manifest = manifest_,
                     .catalogue = catalogue_,
                     .findings = findings,
                     .record = &manifest_.records[0],
                     .steps = {},
                     .lookups = 0};
    const Op* op = find_op_ref(catalogue_.ops, c.op);
    EXPECT_NE(op, nullptr) << c.op;
    CallArgsScope scope{.expr = expr, .approved_trigger = c.approved, .op = *op};
    check_call_args(scope, op->args, core::read_value_tree(c.args).value(),
                    "/workflows/0/steps/0/args", false);
    std::vector<std::vector<std::string>> rows;
    for (const Finding& f : findings) {
      rows.push_back({std::string(f.code()), f.pointer, f.message});
      // A row has three strings unless the hint opens with one of these two phrases, when the hint
      // becomes a fourth. Other hints are dropped, so changing their wording does not break these
      // cases; `suplierId` gets its `Did you mean` row this way.
      if (f.hint.starts_with("Did you") || f.hint.starts_with("Rename"))
        rows.back().push_back(f.hint);
    }
    return rows;
  }

  Manifest manifest_ = read_manifest_text(kTripManifest).value();
  Capabilities catalogue_ = load_catalogue({}).value();
};

// Must stay equal to the pointer that `check` passes in, since the expected rows are built from
// this one.
constexpr std::string_view kCallArgsPointer = "/workflows/0/steps/0/args";

// Materiality findings point at the field's declaration in the manifest and not at the argument
// that reads it, hence expected pointers such as `/records/0/fields/3` beside these messages.
constexpr const char* kNoteNotMaterial =
    "Field `note` feeds money or a workflow call but is not material.";
constexpr const char* kSpentNotMaterial =
    "Field `spent` feeds money or a workflow call but is not material.";
constexpr const char* kSupplierNotMaterial =
    "Field `supplier` feeds money or a workflow call but is not material.";

// The tail has to be written already escaped: the key `a/b` is expected as `/a~1b`.
std::string args_at(std::string_view tail) {
  return std::string(kCallArgsPointer) + std::string(tail);
}

TEST_F(CallArgs, EachArgumentIsTypedAndItsSourceJudged) {
  // Supplied arguments are judged in key order, not in the order written, so `a/b` comes before
  // `amount` although it stands last in the text; missing required keys follow. A lines field of
  // the trigger record is walked in declaration order instead, giving `amount`, `tax`, `colur`.
  // Reading `note` in two lines gives its materiality finding twice, as nothing here removes
  // repeats.
  const std::vector<CallCase> cases = {
      {"a param amount reads no field",
       "expenses.record@1",
       false,
       R"({"accountId": "$slot.x", "paidFrom": "$slot.x", "date": "$record.went_on", "amount": "$param.fuel"})",
       {{"REF_UNRESOLVED", args_at("/accountId"), "`$slot.x` does not resolve."},
        {"REF_UNRESOLVED", args_at("/paidFrom"), "`$slot.x` does not resolve."}}},
      {"member-entered money and party before approval",
       "expenses.record@1",
       false,
       R"({"amount": "$record.spent", "supplierId": "$record.supplier", "date": "$record.went_on",
           "suplierId": 1, "a/b": 2})",
       {{"UNKNOWN_KEY", args_at("/a~1b"), "Unknown key `a/b`."},
        {"MATERIAL_MISSING", "/records/0/fields/3", kSpentNotMaterial},
        {"UNAPPROVED_MEMBER_MONEY", args_at("/amount"),
         "Member-entered money reaches `amount` without approval."},
        {"UNKNOWN_KEY", args_at("/suplierId"), "Unknown key `suplierId`.",
         "Did you mean `supplierId`?"},
        {"MATERIAL_MISSING", "/records/0/fields/1", kSupplierNotMaterial},
        {"UNAPPROVED_MEMBER_MONEY", args_at("/supplierId"),
         "Member-entered money reaches `supplierId` without approval."},
        {"KEY_MISSING", args_at("/accountId"), "Required key `accountId` is missing."},
        {"KEY_MISSING", args_at("/paidFrom"), "Required key `paidFrom` is missing."}}},
      {"after approval only materiality counts",
       "expenses.record@1",
       true,
       R"({"amount": "$record.spent", "accountId": "$record.note"})",
       {{"TYPE_MISMATCH", args_at("/accountId"),
         "Wrong type: `accountId` wants ref<money.account>, got text."},
        {"MATERIAL_MISSING", "/records/0/fields/0", kNoteNotMaterial},
        {"MATERIAL_MISSING", "/records/0/fields/3", kSpentNotMaterial},
        {"KEY_MISSING", args_at("/paidFrom"), "Required key `paidFrom` is missing."},
        {"KEY_MISSING", args_at("/date"), "Required key `date` is missing."}}},
      {"lines one by one",
       "bills.create@1",
       true,
       R"({"supplierId": "$record.supplier", "date": "$record.went_on", "total": "1.00",
           "lines": [{"description": "$record.note", "amount": "$record.cost"}, "fuel",
                     {"description": "x", "amount": "$param.fuel", "taxClass": "$param.vat",
                      "priceBasis": "$record.note"}]})",
       {{"MATERIAL_MISSING", "/records/0/fields/0", kNoteNotMaterial},
        {"LINE_BASIS_MISSING", args_at("/lines/0"), "Line is missing `taxClass`."},
        {"LINE_BASIS_MISSING", args_at("/lines/0"), "Line is missing `priceBasis`."},
        {"TYPE_MISMATCH", args_at("/lines/1"), "Wrong type: a line is an object."},
        {"LINE_BASIS_MISSING", args_at("/lines/2/priceBasis"),
         "Line is missing `priceBasis from a priceBasis param`."},
        {"MATERIAL_MISSING", "/records/0/fields/0", kNoteNotMaterial},
        {"MATERIAL_MISSING", "/records/0/fields/1", kSupplierNotMaterial},
        {"ENGINE_FIGURE", args_at("/total"), "`bills.create@1.total` is computed by the engine."}}},
      {"lines from the trigger record's lines field",
       "bills.create@1",
       false,
       R"({"supplierId": "$record.supplier", "date": "$record.went_on", "lines": "$record.legs"})",
       {{"TYPE_MISMATCH", args_at("/lines/amount"),
         "Wrong type: line `amount` wants money, got date."},
        {"UNAPPROVED_MEMBER_MONEY", args_at("/lines/amount"),
         "Member-entered money reaches `amount` without approval."},
        {"ENGINE_FIGURE", args_at("/lines/tax"),
         "`bills.create@1.lines.tax` is computed by the engine."},
        {"UNKNOWN_KEY", args_at("/lines/colur"), "Unknown key `legs.colur`."},
        {"LINE_BASIS_MISSING", args_at("/lines"), "Line is missing `taxClass`."},
        {"LINE_BASIS_MISSING", args_at("/lines"), "Line is missing `priceBasis`."},
        {"MATERIAL_MISSING", "/records/0/fields/1", kSupplierNotMaterial},
        {"UNAPPROVED_MEMBER_MONEY", args_at("/supplierId"),
         "Member-entered money reaches `supplierId` without approval."}}},
      {"lines that are neither",
       "bills.create@1",
       true,
       R"({"supplierId": "$record.supplier", "date": "$record.went_on", "lines": "$record.note"})",
       {{"TYPE_MISMATCH", args_at("/lines"), "Wrong type: `lines` wants lines, got text."},
        {"MATERIAL_MISSING", "/records/0/fields/1", kSupplierNotMaterial}}},
  };
  for (const CallCase& c : cases) EXPECT_EQ(check(c), c.findings) << c.name;
}

// Pins that a value tainted by an attachment is reported once for reaching money and once more for
// reaching a party, when one destination is both.
TEST_F(CallArgs, CapturedDataNeverFeedsMoneyOrAParty) {
  std::vector<Finding> findings;
  ExprContext expr{.manifest = manifest_,
                   .catalogue = catalogue_,
                   .findings = findings,
                   .record = nullptr,
                   .steps = {},
                   .lookups = 0};
  // Built by hand with no fields read, so no materiality finding can mix in and the context can do
  // without a record type.
  const TypedExpr scanned{.type = ExprType::of(ExprTypeKind::Money),
                          .fields_read = {},
                          .engine_figure = false,
                          .taint = Taint::Attachment};
  check_value_policy(
      expr, true, scanned,
      ValueDestination{.pointer = "/p", .name = "amount", .money = true, .role = ArgRole::Party});
  // The same tainted value goes to a destination that is neither money nor a party. It must add
  // nothing, which is why the count below is two and not more.
  check_value_policy(
      expr, true, scanned,
      ValueDestination{.pointer = "/q", .name = "notes", .money = false, .role = std::nullopt});
  // Stops the test on a wrong count, because the lines below index both findings. Their order
  // matters too: money comes before the party.
  ASSERT_EQ(findings.size(), 2U);
  EXPECT_EQ(findings[0].code(), "TAINT_TO_MONEY");
  EXPECT_EQ(findings[1].code(), "TAINT_TO_RECIPIENT");
  EXPECT_EQ(findings[0].message, "Tainted value reaches money: amount from Attachment data.");
  EXPECT_EQ(findings[1].message,
            "Tainted value reaches a party or recipient: amount from Attachment data.");
}

}  // namespace
}  // namespace tavoro::ext
