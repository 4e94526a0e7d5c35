/*
 * Runs the purchase operations through reading and writing: accepted forms, the draft on its own,
 * decimal texts, and refusals. Most cases are tables of JSON texts handed to shared helpers, while
 * a few direct checks look at the fields of the struct. Names, their order and the element counts
 * in the expectations mirror the tables of purchase_operations.cpp, so a field added or moved
 * there has to be carried over here.
 */
#include "changes/purchase_operations.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "changes/change_operation.hpp"
#include "changes/compact_text.hpp"
#include "changes/json_text.hpp"
#include "changes/operation_test_support.hpp"

namespace tavoro::changes::purchase_test {
namespace {

using test_support::OperationForms;
using test_support::read_text;
using test_support::RefusedCase;

// A bill with every field given, lines and dimensions included.
const std::string kFullBill =
    R"({"op":"bill.create","draft":{"contactId":"sup-1","date":"2026-01-02",
        "dueDate":"2026-02-01","supplierNumber":"INV-77","amountBasis":"exclusive",
        "lines":[{"description":"Paper","quantity":"2.500","unitPrice":"-3.50",
        "accountId":"acc-5","itemId":"item-1","taxClass":"zero \"rated\"",
        "dims":{"branchId":"b1"}}],"notes":"Thanks","dims":[null,"dept",null]}})";

// A row holds four texts of one operation: an object, the same object with its members shuffled
// and some nulls left out, the array form, and the exact compact text written back. In the
// shuffled texts `op` often comes last, so a reader can't count on meeting it first. Line breaks
// inside the raw strings are plain JSON white space in the first three; the fourth is pieced
// together from one-line strings because there each byte counts.
TEST(PurchaseOperations, EveryFormReadsAlikeAndWritesItsBytes) {
  // Object and array forms nest freely: the full bill gives its own `dims` as `[null,"dept",null]`
  // and its line's as an object, and a `po.receive` may mix object and array lines. The amount
  // basis may be a word or a map of one member, `{"exclusive":null}` or `{"inclusive":{}}`, but is
  // written as the word. Decimal texts come back as given: `2.500` keeps its zeros and `007` is
  // neither trimmed nor refused.
  const OperationForms cases[] = {
      {kFullBill,
       R"({"draft":{"dims":{"departmentId":"dept"},"notes":"Thanks","lines":[{
          "dims":{"branchId":"b1"},"taxClass":"zero \"rated\"","itemId":"item-1",
          "accountId":"acc-5","unitPrice":"-3.50","quantity":"2.500","description":"Paper"}],
          "amountBasis":{"exclusive":null},"supplierNumber":"INV-77","dueDate":"2026-02-01",
          "date":"2026-01-02","contactId":"sup-1"},"op":"bill.create"})",
       R"(["bill.create",["sup-1","2026-01-02","2026-02-01","INV-77","exclusive",
          [["Paper","2.500","-3.50","acc-5","item-1","zero \"rated\"",["b1",null,null]]],
          "Thanks",[null,"dept",null]]])",
       R"({"op":"bill.create","draft":{"contactId":"sup-1","date":"2026-01-02",)"
       R"("dueDate":"2026-02-01","supplierNumber":"INV-77","amountBasis":"exclusive",)"
       R"("lines":[{"description":"Paper","quantity":"2.500","unitPrice":"-3.50",)"
       R"("accountId":"acc-5","itemId":"item-1","taxClass":"zero \"rated\"",)"
       R"("dims":{"branchId":"b1","departmentId":null,"projectId":null}}],"notes":"Thanks",)"
       R"("dims":{"branchId":null,"departmentId":"dept","projectId":null}}})"},
      // Not a patch: every none of the draft and its lines is written as null.
      {R"({"op":"bill.update_draft","id":"bill-1","draft":{"contactId":"c","date":"d",
          "dueDate":null,"amountBasis":"inclusive","notes":null,"dims":null,
          "lines":[{"description":"x","quantity":"1","unitPrice":"2","taxClass":null}]}})",
       R"({"draft":{"lines":[{"unitPrice":"2","quantity":"1","description":"x"}],
          "amountBasis":{"inclusive":{}},"date":"d","contactId":"c"},"id":"bill-1",
          "op":"bill.update_draft"})",
       R"(["bill.update_draft","bill-1",["c","d",null,null,"inclusive",
          [["x","1","2",null,null,null,null]],null,null]])",
       R"({"op":"bill.update_draft","id":"bill-1","draft":{"contactId":"c","date":"d",)"
       R"("dueDate":null,"supplierNumber":null,"amountBasis":"inclusive","lines":[{)"
       R"("description":"x","quantity":"1","unitPrice":"2","accountId":null,"itemId":null,)"
       R"("taxClass":null,"dims":null}],"notes":null,"dims":null}})"},
      {R"({"op":"bill.submit","id":"b","note":"Checked"})",
       R"({"note":"Checked","id":"b","op":"bill.submit"})", R"(["bill.submit","b","Checked"])",
       R"({"op":"bill.submit","id":"b","note":"Checked"})"},
      {R"({"op":"bill.submit","id":"b","note":null})", R"({"id":"b","op":"bill.submit"})",
       R"(["bill.submit","b",null])", R"({"op":"bill.submit","id":"b","note":null})"},
      {R"({"op":"bill.pay","id":"b","amount":"1234567890123.45","date":"2026-03-01",
          "accountId":"acc-1","reference":"QX1 / 7"})",
       R"({"reference":"QX1 / 7","accountId":"acc-1","date":"2026-03-01",
          "amount":"1234567890123.45","op":"bill.pay","id":"b"})",
       R"(["bill.pay","b","1234567890123.45","2026-03-01","acc-1","QX1 / 7"])",
       R"({"op":"bill.pay","id":"b","amount":"1234567890123.45","date":"2026-03-01",)"
       R"("accountId":"acc-1","reference":"QX1 / 7"})"},
      {R"({"op":"bill.pay","id":"b","amount":"-0.5","date":"d","accountId":"a"})",
       R"({"accountId":"a","reference":null,"date":"d","amount":"-0.5","id":"b","op":"bill.pay"})",
       R"(["bill.pay","b","-0.5","d","a",null])",
       R"({"op":"bill.pay","id":"b","amount":"-0.5","date":"d","accountId":"a","reference":null})"},
      {R"({"op":"bill.void","id":"b","date":"d","reason":"Sent twice\n"})",
       R"({"reason":"Sent twice\n","date":"d","op":"bill.void","id":"b"})",
       R"(["bill.void","b","d","Sent twice\n"])",
       R"({"op":"bill.void","id":"b","date":"d","reason":"Sent twice\n"})"},
      {R"({"op":"po.create","draft":{"contactId":"c","date":"d","dueDate":"e",
          "supplierNumber":null,"amountBasis":"exclusive","lines":[],"notes":"Rush","dims":null}})",
       R"({"op":"po.create","draft":{"notes":"Rush","lines":[],"amountBasis":"exclusive",
          "dueDate":"e","date":"d","contactId":"c"}})",
       R"(["po.create",["c","d","e",null,"exclusive",[],"Rush",null]])",
       R"({"op":"po.create","draft":{"contactId":"c","date":"d","dueDate":"e",)"
       R"("supplierNumber":null,"amountBasis":"exclusive","lines":[],"notes":"Rush",)"
       R"("dims":null}})"},
      {R"({"op":"po.submit","id":"po-1"})", R"({"id":"po-1","op":"po.submit"})",
       R"(["po.submit","po-1"])", R"({"op":"po.submit","id":"po-1"})"},
      {R"({"op":"po.send","id":"po-1"})", R"({"id":"po-1","op":"po.send"})",
       R"(["po.send","po-1"])", R"({"op":"po.send","id":"po-1"})"},
      {R"({"op":"po.receive","id":"po-1","date":"d","lines":[{"poLineId":"l1",
          "quantity":"3.125"},{"poLineId":"l2","quantity":"007"}],"note":null})",
       R"({"lines":[{"quantity":"3.125","poLineId":"l1"},["l2","007"]],"date":"d",
          "op":"po.receive","id":"po-1"})",
       R"(["po.receive","po-1","d",[["l1","3.125"],{"quantity":"007","poLineId":"l2"}],null])",
       R"({"op":"po.receive","id":"po-1","date":"d","lines":[{"poLineId":"l1",)"
       R"("quantity":"3.125"},{"poLineId":"l2","quantity":"007"}],"note":null})"},
      {R"({"op":"po.receive","id":"po-2","date":"d","lines":[],"note":"Nothing came"})",
       R"({"note":"Nothing came","lines":[],"id":"po-2","date":"d","op":"po.receive"})",
       R"(["po.receive","po-2","d",[],"Nothing came"])",
       R"({"op":"po.receive","id":"po-2","date":"d","lines":[],"note":"Nothing came"})"},
      {R"({"op":"po.to_bill","id":"po-1","date":"d","supplierNumber":"S-9"})",
       R"({"supplierNumber":"S-9","date":"d","id":"po-1","op":"po.to_bill"})",
       R"(["po.to_bill","po-1","d","S-9"])",
       R"({"op":"po.to_bill","id":"po-1","date":"d","supplierNumber":"S-9"})"},
  };
  test_support::expect_forms(cases);

  // Matching texts alone would not notice two names swapped in the table, such as `dueDate` and
  // `supplierNumber`, since reading and writing would swap alike; these checks look into the
  // struct itself. `std::get` throws if the text was read as another operation.
  const auto bill = std::get<BillCreate>(read_text(kFullBill).payload).draft;
  EXPECT_EQ(bill.amount_basis, AmountBasis::Exclusive);
  EXPECT_EQ(bill.supplier_number, "INV-77");
  // Stops here on a wrong count, as `lines[0]` on an empty vector is undefined.
  ASSERT_EQ(bill.lines.size(), 1u);
  EXPECT_EQ(bill.lines[0].unit_price, AmountText{"-3.50"});
  EXPECT_EQ(bill.lines[0].tax_class, "zero \"rated\"");
  // The extra parentheses keep the macro from splitting its argument at the commas in the braces.
  // The order is branch, department, project.
  EXPECT_EQ(bill.dims, (AiDocumentDims{std::nullopt, "dept", std::nullopt}));
}

// The bill capture reads the draft from its own command's argument, a value
// tree, by the same names.
TEST(PurchaseOperations, TheDraftReadsAloneFromAValueTree) {
  // No `op` word and no wrapping `draft` here: the tree is the record itself. The optional members
  // are left out to see what writing makes of them.
  const auto tree = read_value_tree(R"({"amountBasis":"exclusive","contactId":"sup-1",
      "date":"2026-01-02","lines":[{"description":"Paper","quantity":"2","unitPrice":"3"}]})");
  const auto draft = read_record<AiPurchaseDraft>(tree.value());
  ASSERT_TRUE(draft.has_value()) << describe(draft.error());
  EXPECT_EQ(draft->contact_id, "sup-1");
  EXPECT_EQ(draft->lines.at(0).quantity, QuantityText{"2"});
  // Absent members return as nulls, both at the top and in the line. A tree sorts by name, so
  // `amountBasis` leads here, while the compact text of a draft begins with `contactId`.
  EXPECT_EQ(tree_text(record_tree(*draft)),
            R"({"amountBasis":"exclusive","contactId":"sup-1","date":"2026-01-02","dims":null,)"
            R"("dueDate":null,"lines":[{"accountId":null,"description":"Paper","dims":null,)"
            R"("itemId":null,"quantity":"2","taxClass":null,"unitPrice":"3"}],"notes":null,)"
            R"("supplierNumber":null})");

  // The struct's own default of `Inclusive` must not stand in for a missing `amountBasis`, or an
  // omitted basis would pass for a chosen one.
  const auto without_basis = read_record<AiPurchaseDraft>(
      read_value_tree(R"({"contactId":"c","date":"d","lines":[]})").value());
  ASSERT_FALSE(without_basis.has_value());
  // The error is compared as a value, so this check does not depend on the wording `describe`
  // gives it.
  EXPECT_EQ(without_basis.error(), missing_field("amountBasis"));
}

// Covers the four decimal fields of the purchase tables: quantity and unit price of a line, the
// paid amount and the received quantity. Quantities and amounts have edge sets of their own.
TEST(PurchaseOperations, DecimalTextsKeepTheirPrecision) {
  // Both arguments are raw JSON, placed without quotes around them, so a caller passes `"1"` with
  // its quotes and could pass a bare number as well.
  const auto line = [](const std::string& quantity, const std::string& price) {
    return R"({"op":"bill.create","draft":{"contactId":"c","date":"d","amountBasis":"inclusive",)"
           R"("lines":[{"description":"x","quantity":)" +
           quantity + R"(,"unitPrice":)" + price + "}]}}";
  };
  // Each function builds a whole operation around one value. For a purchase line the other decimal
  // field stays at `"1"`, so a refusal points to the field under test. `[&]` refers to the local
  // `line`, which is still alive when the loop below makes the calls.
  const std::pair<std::function<std::string(const std::string&)>, test_support::DecimalEdges>
      fields[] = {
          {[&](const std::string& value) { return line(value, R"("1")"); },
           test_support::kQuantityEdges},
          {[&](const std::string& value) { return line(R"("1")", value); },
           test_support::kAmountEdges},
          {[](const std::string& value) {
             return R"({"op":"bill.pay","id":"b","date":"d","accountId":"a","amount":)" + value +
                    "}";
           },
           test_support::kAmountEdges},
          {[](const std::string& value) {
             return R"({"op":"po.receive","id":"p","date":"d","lines":[{"poLineId":"l",)"
                    R"("quantity":)" +
                    value + "}]}";
           },
           test_support::kQuantityEdges},
      };
  for (const auto& [with_value, edges] : fields)
    test_support::expect_decimal_edges(with_value, edges);
}

// A few rules run through the cases. A required member must be there, and a null in its place is a
// wrong type rather than a missing member. An unknown or repeated name is refused even when it
// would change nothing, as with `amount` given twice with the same value. An array must have the
// exact number of elements.
TEST(PurchaseOperations, RefusalsNameWhatWasWrong) {
  // An unknown-field error lists the accepted names in table order, so this list follows the rows
  // of `kPurchaseDraft` and the next one those of `kPurchaseLine`.
  const std::vector<std::string> draft_fields{"contactId",   "date",  "dueDate", "supplierNumber",
                                              "amountBasis", "lines", "notes",   "dims"};
  const std::vector<std::string> line_fields{"description", "quantity", "unitPrice", "accountId",
                                             "itemId",      "taxClass", "dims"};
  // These openings are unfinished JSON; each case supplies the rest. `bill` stops inside the draft
  // and needs `}}` to close, `lines` stops inside the array and needs `]}}`, and `receive` has no
  // draft around it and needs `]}`.
  const std::string bill = R"({"op":"bill.create","draft":{"contactId":"c","date":"d",)";
  const std::string lines = bill + R"("amountBasis":"inclusive","lines":[)";
  const std::string receive = R"({"op":"po.receive","id":"p","date":"d","lines":[)";
  // Names match exactly, case included, so `amount_basis` and `Inclusive` are refused. In
  // `"amount_basis":null,"draft":{}` the stray name sits in the operation, so the error lists
  // `draft` alone, and it is met before the empty draft can be faulted. Array lengths belong to
  // the level they stand in: `["x","1"]` has 2 of a line's 7 elements, a draft without its final
  // null has 7 of 8 although `dims` is optional, and `["bill.void","b"]` has 1 of 3, the operation
  // word not being counted.
  const RefusedCase cases[] = {
      {bill + R"("lines":[]}})", missing_field("amountBasis")},
      {bill + R"("amountBasis":null,"lines":[]}})", invalid_type("null", "string or map")},
      {bill + R"("amount_basis":"inclusive","lines":[]}})",
       unknown_field("amount_basis", draft_fields)},
      {R"({"op":"bill.create","amount_basis":null,"draft":{}})",
       unknown_field("amount_basis", {"draft"})},
      {bill + R"("amountBasis":"Inclusive","lines":[]}})",
       unknown_variant("Inclusive", {"inclusive", "exclusive"})},
      {bill + R"("amountBasis":"inclusive","lines":{}}})", invalid_type("map", "a sequence")},
      {bill + R"("amountBasis":"inclusive","lines":null}})", invalid_type("null", "a sequence")},
      {bill + R"("amountBasis":"inclusive"}})", missing_field("lines")},
      {bill + R"("date":"e","amountBasis":"inclusive","lines":[]}})", duplicate_field("date")},
      {lines + R"("x"]}})", invalid_type(R"(string "x")", "struct AiPurchaseLine")},
      {lines + R"({"description":"x","quantity":"1","unitPrice":"2","taxCode":"B"}]}})",
       unknown_field("taxCode", line_fields)},
      {lines + R"({"description":"x","unitPrice":"2"}]}})", missing_field("quantity")},
      {lines + R"({"description":5,"quantity":"1","unitPrice":"2"}]}})",
       invalid_type("integer `5`", "a string")},
      {lines + R"(["x","1"]]}})", invalid_length(2, "struct AiPurchaseLine with 7 elements")},
      {R"({"op":"bill.create","draft":"d"})",
       invalid_type(R"(string "d")", "struct AiPurchaseDraft")},
      {R"({"op":"bill.create","draft":null})", invalid_type("null", "struct AiPurchaseDraft")},
      {R"(["bill.create",["c","d",null,null,"inclusive",[],null]])",
       invalid_length(7, "struct AiPurchaseDraft with 8 elements")},
      {R"(["bill.create",["c","d",null,null,"inclusive",[],null,null,null]])",
       invalid_length(9, "struct AiPurchaseDraft with 8 elements")},
      {R"({"op":"bill.create"})", missing_field("draft")},
      {R"({"op":"bill.update_draft"})", missing_field("id")},
      {R"({"op":"bill.update_draft","id":"b"})", missing_field("draft")},
      {R"({"op":"bill.submit","id":null})", invalid_type("null", "a string")},
      {R"({"op":"bill.submit","id":"b","note":false})",
       invalid_type("boolean `false`", "a string")},
      {R"({"op":"bill.pay","id":"b","amount":"1","amount":"1","date":"d","accountId":"a"})",
       duplicate_field("amount")},
      {R"({"op":"bill.pay","id":"b","amount":"1","date":"d","account":"a"})",
       unknown_field("account", {"id", "amount", "date", "accountId", "reference"})},
      {R"({"op":"bill.pay","id":"b","amount":"1","date":"d"})", missing_field("accountId")},
      {R"({"op":"bill.void","id":"b","date":"d"})", missing_field("reason")},
      {R"(["bill.void","b"])",
       invalid_length(1, "struct variant ChangeOperation::BillVoid with 3 elements")},
      {R"({"op":"po.send","id":"p","note":"n"})", unknown_field("note", {"id"})},
      {R"(["po.send","p","n"])",
       invalid_length(2, "struct variant ChangeOperation::PoSend with 1 element")},
      {R"({"op":"po.receive","id":"p","date":"d"})", missing_field("lines")},
      {receive + R"({"poLineId":"l"}]})", missing_field("quantity")},
      {receive + R"({"poLineId":"l","quantity":"1","note":"n"}]})",
       unknown_field("note", {"poLineId", "quantity"})},
      {receive + R"(["l"]]})", invalid_length(1, "struct AiReceiveLine with 2 elements")},
      {receive + R"(7]})", invalid_type("integer `7`", "struct AiReceiveLine")},
      {R"(["po.receive","p","d",[]])",
       invalid_length(3, "struct variant ChangeOperation::PoReceive with 4 elements")},
      {R"({"op":"po.to_bill","id":"p"})", missing_field("date")},
  };
  // Where several members are missing, the first in table order is named: `bill.update_draft` with
  // nothing else reports `id`, and reports `draft` once `id` is there.
  test_support::expect_refused(cases);
}

}  // namespace
}  // namespace tavoro::changes::purchase_test
