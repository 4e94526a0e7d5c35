/*
 * Checks the request and policy operations through the full JSON path, with drafts, lines and dims
 * nested inside them. One test covers accepted forms and the exact text written, one the decimal
 * texts, and one the refusals. The nesting matters most here: a fault must be reported against the
 * record it sits in, with that record's name and field list.
 */
#include "changes/request_policy_operations.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "changes/change_operation.hpp"
#include "changes/operation_test_support.hpp"

namespace tavoro::changes::request_policy_test {
namespace {

using test_support::OperationForms;
using test_support::read_text;
using test_support::RefusedCase;

TEST(RequestPolicyOperations, EveryFormReadsAlikeAndWritesItsBytes) {
  // The second input of a row may drop the optional keys that the first gives as null, and both
  // must lead to the same written text, where those keys return as null. Dims given with a
  // department alone are written with all three keys, while absent dims are written as a single
  // null. Decimals go out as they came in: "2.500" keeps its zeros and "-1" its sign, since form
  // is all that is checked.
  const OperationForms cases[] = {
      {R"({"op":"request.create","draft":{"kind":"purchase","employeeId":"emp-1","lines":[
          {"itemId":"item-1","description":"Paper","quantity":"2.500","estimatedCost":"12.50"},
          {"itemId":null,"description":"Pens","quantity":"10","estimatedCost":"-1"}],
          "amount":"37.50","categoryAccountId":null,"neededBy":"2026-02-01","returnBy":null,
          "dims":{"departmentId":"dep-1"},"note":null}})",
       R"({"draft":{"dims":{"departmentId":"dep-1"},"neededBy":"2026-02-01","amount":"37.50",
          "lines":[{"estimatedCost":"12.50","quantity":"2.500","description":"Paper",
          "itemId":"item-1"},{"estimatedCost":"-1","quantity":"10","description":"Pens"}],
          "employeeId":"emp-1","kind":"purchase"},"op":"request.create"})",
       R"(["request.create",["purchase","emp-1",[["item-1","Paper","2.500","12.50"],
          [null,"Pens","10","-1"]],"37.50",null,"2026-02-01",null,[null,"dep-1",null],null]])",
       R"({"op":"request.create","draft":{"kind":"purchase","employeeId":"emp-1","lines":[)"
       R"({"itemId":"item-1","description":"Paper","quantity":"2.500","estimatedCost":"12.50"},)"
       R"({"itemId":null,"description":"Pens","quantity":"10","estimatedCost":"-1"}],)"
       R"("amount":"37.50","categoryAccountId":null,"neededBy":"2026-02-01","returnBy":null,)"
       R"("dims":{"branchId":null,"departmentId":"dep-1","projectId":null},"note":null}})"},
      // Any kind is kept as given; a request for no items still has its lines.
      {R"({"op":"request.create","draft":{"kind":"Advance any text","employeeId":null,"lines":[],
          "amount":"500","categoryAccountId":"acc-7","neededBy":null,"returnBy":"2026-03-31",
          "dims":null,"note":"Trip"}})",
       R"({"op":"request.create","draft":{"note":"Trip","returnBy":"2026-03-31",
          "categoryAccountId":"acc-7","amount":"500","lines":[],"kind":"Advance any text"}})",
       R"(["request.create",["Advance any text",null,[],"500","acc-7",null,"2026-03-31",null,
          "Trip"]])",
       R"({"op":"request.create","draft":{"kind":"Advance any text","employeeId":null,"lines":[],)"
       R"("amount":"500","categoryAccountId":"acc-7","neededBy":null,"returnBy":"2026-03-31",)"
       R"("dims":null,"note":"Trip"}})"},
      {R"({"op":"request.cancel","id":"req-1","reason":"No longer needed"})",
       R"({"reason":"No longer needed","id":"req-1","op":"request.cancel"})",
       R"(["request.cancel","req-1","No longer needed"])",
       R"({"op":"request.cancel","id":"req-1","reason":"No longer needed"})"},
      {R"({"op":"approval_policy.save","policy":{"docKind":"bill","over":"10000.00",
          "approvers":["role:finance","user-7"],"branchId":"br-1","allowSelf":false}})",
       R"({"policy":{"allowSelf":false,"branchId":"br-1","approvers":["role:finance","user-7"],
          "over":"10000.00","docKind":"bill"},"op":"approval_policy.save"})",
       R"(["approval_policy.save",["bill","10000.00",["role:finance","user-7"],"br-1",false]])",
       R"({"op":"approval_policy.save","policy":{"docKind":"bill","over":"10000.00",)"
       R"("approvers":["role:finance","user-7"],"branchId":"br-1","allowSelf":false}})"},
      {R"({"op":"approval_policy.save","policy":{"docKind":"request","over":"0","approvers":[],
          "branchId":null,"allowSelf":null}})",
       R"({"policy":{"approvers":[],"over":"0","docKind":"request"},"op":"approval_policy.save"})",
       R"(["approval_policy.save",["request","0",[],null,null]])",
       R"({"op":"approval_policy.save","policy":{"docKind":"request","over":"0","approvers":[],)"
       R"("branchId":null,"allowSelf":null}})"},
  };
  test_support::expect_forms(cases);

  // The draft is copied into a local, so the checks below do not depend on how long the result of
  // read_text lives.
  const auto draft = std::get<RequestCreate>(read_text(cases[0].object).payload).draft;
  EXPECT_EQ(draft.lines.at(0).quantity, QuantityText{"2.500"});
  // The second line gave itemId as null, which must end up as an empty optional and not as an
  // empty string.
  EXPECT_EQ(draft.lines.at(1).item_id, std::nullopt);
  // The extra parentheses are needed: the preprocessor would otherwise split the macro's arguments
  // at the commas inside the braces.
  EXPECT_EQ(draft.dims, (AiDocumentDims{std::nullopt, "dep-1", std::nullopt}));
  const auto policy = std::get<ApprovalPolicySave>(read_text(cases[3].object).payload).policy;
  // Tells a given false from an absent value, as an empty optional does not equal false.
  EXPECT_EQ(policy.allow_self, false);
  // Approvers stand for steps in order, so the comparison covers their sequence as well as their
  // content.
  EXPECT_EQ(policy.approvers, (std::vector<std::string>{"role:finance", "user-7"}));
}

// Runs the shared edge cases once for amounts and once for quantities, as the two use different
// field kinds. Each lambda builds a whole operation around one decimal.
TEST(RequestPolicyOperations, DecimalTextsKeepTheirPrecision) {
  test_support::expect_decimal_edges(
      [](const std::string& over) {
        // The text is spliced in without quotes, so an edge case has to bring a complete JSON
        // value, quotes included if it is a string.
        return R"({"op":"approval_policy.save","policy":{"docKind":"bill","over":)" + over +
               R"(,"approvers":[]}})";
      },
      test_support::kAmountEdges);
  test_support::expect_decimal_edges(
      [](const std::string& quantity) {
        // Everything else a request needs is filled in, so the quantity alone decides the outcome.
        // It sits inside a line of the draft, which takes the value through the list and record
        // readers too.
        return R"({"op":"request.create","draft":{"kind":"k","amount":"1","lines":[)"
               R"({"description":"x","estimatedCost":"1","quantity":)" +
               quantity + "}]}}";
      },
      test_support::kQuantityEdges);
}

TEST(RequestPolicyOperations, RefusalsNameWhatWasWrong) {
  // Unknown-field refusals list the keys of the record at fault in table order, so these lists
  // must follow kRequestDraft and kPolicyDraft.
  const std::vector<std::string> draft_fields{
      "kind",     "employeeId", "lines", "amount", "categoryAccountId",
      "neededBy", "returnBy",   "dims",  "note"};
  const std::vector<std::string> policy_fields{"docKind", "over", "approvers", "branchId",
                                               "allowSelf"};
  // Already holds kind, so a row that adds "kind":"j" makes a duplicate, which is refused even
  // though the values differ. A row with just a note lacks both lines and amount, and lines is
  // reported because it comes first.
  const std::string draft = R"({"op":"request.create","draft":{"kind":"k",)";
  // Stops inside the open lines array. A row adds one line and then closes the array, the draft
  // and the operation with ]}}.
  const std::string line = R"({"op":"request.create","draft":{"kind":"k","amount":"1","lines":[)";
  // Lacks over and approvers, which rows must supply unless their absence is the point. branchId
  // and allowSelf can be left out without a refusal.
  const std::string policy = R"({"op":"approval_policy.save","policy":{"docKind":"d",)";
  // Lengths are counted per record: ["request.create"] has 0 of 1, while a line [null,"x","1"] has
  // 3 of 4. A surplus value is refused even if it is null, as in the line with 5 values.
  const RefusedCase cases[] = {
      {draft + R"("amount":"1"}})", missing_field("lines")},
      {draft + R"("lines":[]}})", missing_field("amount")},
      {draft + R"("note":"n"}})", missing_field("lines")},
      {draft + R"("lines":null,"amount":"1"}})", invalid_type("null", "a sequence")},
      {draft + R"("branchId":"b","lines":[],"amount":"1"}})",
       unknown_field("branchId", draft_fields)},
      {draft + R"("lines":[],"amount":"1","dims":{"branch":"b"}}})",
       unknown_field("branch", {"branchId", "departmentId", "projectId"})},
      {draft + R"("kind":"j","lines":[],"amount":"1"}})", duplicate_field("kind")},
      {line + R"({"description":"x","estimatedCost":"1"}]}})", missing_field("quantity")},
      {line + R"({"description":"x","quantity":"1","estimatedCost":5}]}})",
       invalid_type("integer `5`", "a string")},
      {line + R"("x"]}})", invalid_type(R"(string "x")", "struct AiRequestLine")},
      {line + R"([null,"x","1"]]}})", invalid_length(3, "struct AiRequestLine with 4 elements")},
      {line + R"([null,"x","1","2",null]]}})",
       invalid_length(5, "struct AiRequestLine with 4 elements")},
      {R"({"op":"request.cancel","id":"r"})", missing_field("reason")},
      {R"({"op":"request.cancel","id":"r","reason":"x","note":"n"})",
       unknown_field("note", {"id", "reason"})},
      {R"(["request.cancel","r"])",
       invalid_length(1, "struct variant ChangeOperation::RequestCancel with 2 elements")},
      {R"(["request.create"])",
       invalid_length(0, "struct variant ChangeOperation::RequestCreate with 1 element")},
      {R"({"op":"request.create","draft":5})",
       invalid_type("integer `5`", "struct AiRequestDraft")},
      {policy + R"("over":"1","approvers":"u"}})", invalid_type(R"(string "u")", "a sequence")},
      {policy + R"("over":"1","approvers":["u",5]}})", invalid_type("integer `5`", "a string")},
      {policy + R"("over":"1","approvers":[],"allowSelf":"yes"}})",
       invalid_type(R"(string "yes")", "a boolean")},
      {policy + R"("approvers":[]}})", missing_field("over")},
      {policy + R"("over":100,"approvers":[]}})", invalid_type("integer `100`", "a string")},
      {policy + R"("over":"1","approvers":[],"branch":"b"}})",
       unknown_field("branch", policy_fields)},
      {policy + R"("over":"1","over":"2","approvers":[]}})", duplicate_field("over")},
      {R"(["approval_policy.save",["d","1",[],null]])",
       invalid_length(4, "struct AiPolicyDraft with 5 elements")},
      {R"({"op":"approval_policy.save","draft":["d","1",[],null,null]})",
       unknown_field("draft", {"policy"})},
      {R"({"op":"approval_policy.save","policy":null})",
       invalid_type("null", "struct AiPolicyDraft")},
  };
  test_support::expect_refused(cases);
}

}  // namespace
}  // namespace tavoro::changes::request_policy_test
